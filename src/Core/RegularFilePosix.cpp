#include "Core/RegularFilePosix.h"

#include <cerrno>

#include <fcntl.h>

namespace Torvex { namespace Core {

int RegularFilePosix::OpenForReading(const boost::filesystem::path& path, FileDescriptorPosix& descriptor,
                                     struct stat& status)
{
    // O_NONBLOCK: opening a FIFO would wait for a writer, a device for its line. O_NOCTTY: a
    // terminal never becomes this process's controlling terminal.
    int opened = -1;
    do
    {
        opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0)
    {
        return errno;
    }
    descriptor.Reset(opened);
    if (::fstat(descriptor.Get(), &status) != 0)
    {
        const int error = errno;
        descriptor.Close();
        return error;
    }
    if (!S_ISREG(status.st_mode))
    {
        descriptor.Close();
        return S_ISDIR(status.st_mode) ? EISDIR : NotRegular;
    }
    // Reads of a regular file never wait for a writer; blocking mode only keeps the usual
    // semantics for the callers.
    const int flags = ::fcntl(descriptor.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        const int error = errno;
        descriptor.Close();
        return error;
    }
    return 0;
}

std::string RegularFilePosix::DescribeType(mode_t mode)
{
    if (S_ISFIFO(mode))
    {
        return "a named pipe (FIFO)";
    }
    if (S_ISCHR(mode))
    {
        return "a character device";
    }
    if (S_ISBLK(mode))
    {
        return "a block device";
    }
    if (S_ISSOCK(mode))
    {
        return "a socket";
    }
    if (S_ISDIR(mode))
    {
        return "a folder";
    }
    return "a special file";
}

std::string RegularFilePosix::NotRegularReason(mode_t mode)
{
    return "not a regular file (" + DescribeType(mode) + ")";
}

}} // namespace Torvex::Core
