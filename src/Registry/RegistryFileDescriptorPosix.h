/*
 * Ties a POSIX descriptor to a scope: the destructor closes it, while an earlier Close() lets the
 * caller see the result.
 */
#pragma once

#include <unistd.h>

namespace Torvex { namespace Registry {

// Owns a POSIX file descriptor and closes it.
class RegistryFileDescriptorPosix
{
public:
    explicit RegistryFileDescriptorPosix(int descriptor) : descriptor_(descriptor) {}
    ~RegistryFileDescriptorPosix() { Close(); }
    RegistryFileDescriptorPosix(const RegistryFileDescriptorPosix&) = delete;
    RegistryFileDescriptorPosix& operator=(const RegistryFileDescriptorPosix&) = delete;

    int Get() const { return descriptor_; }

    // 0, or -1 with errno set.
    int Close()
    {
        int result = 0;
        if (descriptor_ >= 0)
        {
            result = ::close(descriptor_);
            // Cleared even when close fails, so the destructor or a second Close() does not touch
            // a number the system may have reused.
            descriptor_ = -1;
        }
        return result;
    }

private:
    int descriptor_;
};

}} // namespace Torvex::Registry
