#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/filesystem/path.hpp>
#include <boost/noncopyable.hpp>

#include <cstdint>

namespace Torvex { namespace Core {

// Raw bytes in a file opened by BinaryFileFactory. Reads and writes start at the file's current
// position; `offset` and `count` of the buffer operations select bytes inside the caller's buffer.
// Every failure is a FilesystemException carrying the system's error code and GetPath().
// One object is used by one thread at a time.
class IBinaryFile : private boost::noncopyable
{
public:
    virtual ~IBinaryFile() = default;

    // The path the file was opened with.
    virtual const boost::filesystem::path& GetPath() const = 0;

    std::uint64_t GetLength() const { return DoGetLength(); }
    std::uint64_t GetPosition() const { return DoGetPosition(); }

    // Reads exactly `count` bytes into buffer.data + offset; fewer bytes (end of file) throw
    // FilesystemException with the generic input/output error (EIO).
    void Read(const MutableBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count);

    // Reads up to `count` bytes into buffer.data + offset; 0 means end of file.
    std::uint64_t ReadSome(const MutableBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count);

    // Writes all `count` bytes from buffer.data + offset.
    void Write(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count);

    // Forces written data to the storage device.
    void Flush() { DoFlush(); }

    // Moves the current position to `position` bytes from the start.
    void Seek(std::uint64_t position) { DoSeek(position); }

    // Ends the file at the current position.
    void Truncate() { DoTruncate(); }

protected:
    IBinaryFile() = default;

private:
    virtual std::uint64_t DoGetLength() const = 0;
    virtual std::uint64_t DoGetPosition() const = 0;
    // Returns fewer than `count` bytes only at end of file.
    virtual std::uint64_t DoRead(const MutableBufferDescriptor& buffer, std::uint64_t offset,
                                 std::uint64_t count) = 0;
    virtual void DoWrite(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count) = 0;
    virtual void DoFlush() = 0;
    virtual void DoSeek(std::uint64_t position) = 0;
    virtual void DoTruncate() = 0;

    // A range outside the caller's buffer is refused before any system call (EINVAL).
    void CheckRange(std::uint64_t bufferSize, std::uint64_t offset, std::uint64_t count) const;
};

}} // namespace Torvex::Core
