/*
 * Implements file access on a Win32 handle with 64-bit sizes and positions. Reads, writes, seeks
 * and truncation share the handle's one file pointer, so their order matters: a transfer starts
 * where the last call left it. Failed calls end in Fail, which throws with the system error and
 * the path.
 */
#include "Utility/BinaryFileWindows.h"

#include "Utility/FilesystemException.h"

#include <algorithm>

#include <windows.h>

namespace Torvex { namespace Utility {

namespace {

// ReadFile and WriteFile take 32-bit counts; larger transfers loop.
constexpr std::uint64_t MaximumTransfer = 1u << 30;

// Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
// give 4294967301.
std::uint64_t Combine(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

} // namespace

BinaryFileWindows::BinaryFileWindows(const boost::filesystem::path& path, void* handle)
    : path_(path), handle_(handle)
{
}

BinaryFileWindows::~BinaryFileWindows() = default;

const boost::filesystem::path& BinaryFileWindows::GetPath() const
{
    return path_;
}

// Reads the thread's last error, so it must be called directly after the failing call, before
// another one can overwrite it.
void BinaryFileWindows::Fail() const
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(static_cast<int>(::GetLastError()), boost::system::system_category()))
        << TagErrorPath(path_);
}

std::uint64_t BinaryFileWindows::DoGetLength() const
{
    DWORD high = 0;
    ::SetLastError(NO_ERROR);
    const DWORD low = ::GetFileSize(handle_.Get(), &high);
    // INVALID_FILE_SIZE is 0xFFFFFFFF, also a genuine low half, for example of a file of
    // 4294967295 bytes. Only the last error, cleared beforehand, tells the two apart.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
    {
        Fail();
    }
    return Combine(high, low);
}

std::uint64_t BinaryFileWindows::DoGetPosition() const
{
    LONG high = 0;
    ::SetLastError(NO_ERROR);
    // Moving by zero from the current place reports the position without changing it.
    const DWORD low = ::SetFilePointer(handle_.Get(), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
    {
        Fail();
    }
    return Combine(static_cast<DWORD>(high), low);
}

// The offset counts into the buffer, not into the file.
std::uint64_t BinaryFileWindows::DoRead(const MutableBufferDescriptor& buffer, std::uint64_t offset,
                                        std::uint64_t count)
{
    // Only the end of the file makes the result short.
    std::uint64_t total = 0;
    while (total < count)
    {
        const DWORD chunk = static_cast<DWORD>(std::min(count - total, MaximumTransfer));
        DWORD read = 0;
        if (!::ReadFile(handle_.Get(), buffer.data + offset + total, chunk, &read, nullptr))
        {
            Fail();
        }
        // A successful read of zero bytes means end of file; without the break the loop would
        // never finish.
        if (read == 0)
        {
            break;
        }
        total += read;
    }
    return total;
}

void BinaryFileWindows::DoWrite(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count)
{
    std::uint64_t total = 0;
    while (total < count)
    {
        const DWORD chunk = static_cast<DWORD>(std::min(count - total, MaximumTransfer));
        DWORD written = 0;
        if (!::WriteFile(handle_.Get(), buffer.data + offset + total, chunk, &written, nullptr))
        {
            Fail();
        }
        // Advances by what was really written, so a partial write continues from the right byte.
        total += written;
    }
}

void BinaryFileWindows::DoFlush()
{
    if (!::FlushFileBuffers(handle_.Get()))
    {
        Fail();
    }
}

void BinaryFileWindows::DoSeek(std::uint64_t position)
{
    // The position is passed in two halves: 0x100000005 becomes high 1 and low 5.
    LONG high = static_cast<LONG>(position >> 32);
    ::SetLastError(NO_ERROR);
    const DWORD result = ::SetFilePointer(handle_.Get(), static_cast<LONG>(position & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (result == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
    {
        Fail();
    }
}

// Sets the end of the file at the current position, so seek there first.
void BinaryFileWindows::DoTruncate()
{
    if (!::SetEndOfFile(handle_.Get()))
    {
        Fail();
    }
}

}} // namespace Torvex::Utility
