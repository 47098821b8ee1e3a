/*
 * Implements the file operations over a Windows handle. Reads, writes and truncation act at the
 * handle's own file position, which DoSeek sets and each transfer moves on, so the order of calls
 * decides which bytes are touched. A failing system call ends in Fail, which throws.
 */
#include "Core/BinaryFileWindows.h"

#include "Core/FilesystemException.h"
#include "Core/LastErrorCodeWindows.h"

#include <algorithm>
#include <utility>

#include <windows.h>

namespace Torvex { namespace Core {

namespace {

// ReadFile and WriteFile take 32-bit counts; larger transfers loop.
constexpr std::uint64_t MaximumTransfer = 1u << 30;

} // namespace

BinaryFileWindows::BinaryFileWindows(const boost::filesystem::path& path, HandleWindows handle)
    : path_(path), handle_(std::move(handle))
{
}

BinaryFileWindows::~BinaryFileWindows() = default;

const boost::filesystem::path& BinaryFileWindows::GetPath() const
{
    return path_;
}

// Call it directly after the failed function, since another system call could replace the thread's
// last error.
void BinaryFileWindows::Fail() const
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(LastErrorCode()) << TagErrorPath(path_);
}

std::uint64_t BinaryFileWindows::DoGetLength() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_.get(), &size))
    {
        Fail();
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t BinaryFileWindows::DoGetPosition() const
{
    LARGE_INTEGER position{};
    // A move of zero bytes from the current position leaves it alone and reports it.
    if (!::SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, &position, FILE_CURRENT))
    {
        Fail();
    }
    return static_cast<std::uint64_t>(position.QuadPart);
}

std::uint64_t BinaryFileWindows::DoRead(const MutableBufferDescriptor& buffer, std::uint64_t offset,
                                        std::uint64_t count)
{
    // Only the end of the file makes the result short.
    std::uint64_t total = 0;
    while (total < count)
    {
        // The cap is applied before the cast, so the count fits a DWORD: 2.5 GiB goes as 1 GiB, 1
        // GiB and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min(count - total, MaximumTransfer));
        DWORD read = 0;
        if (!::ReadFile(handle_.get(), buffer.data + offset + total, chunk, &read, nullptr))
        {
            Fail();
        }
        // ReadFile succeeds with zero bytes at the end of the file, so this ends the loop with
        // total below count.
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
        if (!::WriteFile(handle_.get(), buffer.data + offset + total, chunk, &written, nullptr))
        {
            Fail();
        }
        total += written;
    }
}

void BinaryFileWindows::DoFlush()
{
    if (!::FlushFileBuffers(handle_.get()))
    {
        Fail();
    }
}

void BinaryFileWindows::DoSeek(std::uint64_t position)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    if (!::SetFilePointerEx(handle_.get(), distance, nullptr, FILE_BEGIN))
    {
        Fail();
    }
}

// SetEndOfFile cuts or extends the file at the current position, so seek to the wanted length
// first.
void BinaryFileWindows::DoTruncate()
{
    if (!::SetEndOfFile(handle_.get()))
    {
        Fail();
    }
}

}} // namespace Torvex::Core
