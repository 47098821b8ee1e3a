#include "Core/BinaryFilePosix.h"

#include "Core/FilesystemException.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Torvex { namespace Core {

namespace {

// The most one read or write call is asked to move; larger transfers loop.
constexpr std::uint64_t MaximumTransfer = 1u << 30;

} // namespace

BinaryFilePosix::BinaryFilePosix(const boost::filesystem::path& path, int descriptor)
    : path_(path), descriptor_(descriptor)
{
}

BinaryFilePosix::~BinaryFilePosix()
{
    if (descriptor_ >= 0)
    {
        ::close(descriptor_);
    }
}

const boost::filesystem::path& BinaryFilePosix::GetPath() const
{
    return path_;
}

void BinaryFilePosix::Fail(int error) const
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(error, boost::system::system_category()))
        << TagErrorPath(path_);
}

std::uint64_t BinaryFilePosix::DoGetLength() const
{
    struct stat status{};
    if (::fstat(descriptor_, &status) != 0)
    {
        Fail(errno);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::uint64_t BinaryFilePosix::DoGetPosition() const
{
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0)
    {
        Fail(errno);
    }
    return static_cast<std::uint64_t>(position);
}

std::uint64_t BinaryFilePosix::DoRead(const MutableBufferDescriptor& buffer, std::uint64_t offset,
                                      std::uint64_t count)
{
    // A regular file returns less than asked only at its end; keep reading after a signal or a
    // transfer the kernel split, so that the result is short only at the end of the file.
    std::uint64_t total = 0;
    while (total < count)
    {
        const std::uint64_t chunk = std::min(count - total, MaximumTransfer);
        const ssize_t read = ::read(descriptor_, buffer.data + offset + total, static_cast<std::size_t>(chunk));
        if (read < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            Fail(errno);
        }
        if (read == 0)
        {
            break;
        }
        total += static_cast<std::uint64_t>(read);
    }
    return total;
}

void BinaryFilePosix::DoWrite(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count)
{
    // A partial write (a full disk, a signal) is continued, so that its cause is reported.
    std::uint64_t total = 0;
    while (total < count)
    {
        const std::uint64_t chunk = std::min(count - total, MaximumTransfer);
        const ssize_t written =
            ::write(descriptor_, buffer.data + offset + total, static_cast<std::size_t>(chunk));
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            Fail(errno);
        }
        total += static_cast<std::uint64_t>(written);
    }
}

void BinaryFilePosix::DoFlush()
{
    if (::fsync(descriptor_) != 0)
    {
        Fail(errno);
    }
}

void BinaryFilePosix::DoSeek(std::uint64_t position)
{
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    {
        Fail(EINVAL);
    }
    if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0)
    {
        Fail(errno);
    }
}

void BinaryFilePosix::DoTruncate()
{
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(descriptor_, position) != 0)
    {
        Fail(errno);
    }
}

}} // namespace Torvex::Core
