#pragma once

namespace Torvex { namespace Core {

// Owns a POSIX file descriptor and closes it.
class FileDescriptorPosix
{
public:
    // Takes `descriptor` as it is, -1 included, so that the result of open() can be handed over directly.
    explicit FileDescriptorPosix(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptorPosix();
    FileDescriptorPosix(const FileDescriptorPosix&) = delete;
    FileDescriptorPosix& operator=(const FileDescriptorPosix&) = delete;

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }

    // 0, or -1 with errno set. A failed close still releases the descriptor: retrying is never safe.
    int Close();
    // Closes the descriptor held so far and takes `descriptor`.
    void Reset(int descriptor);
    // Hands the descriptor over without closing it; -1 is held afterwards.
    int Release();

private:
    int descriptor_;
};

}} // namespace Torvex::Core
