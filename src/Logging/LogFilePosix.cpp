#include "Logging/LogFilePlatform.h"

#include "Core/ErrorInfo.h"
#include "Core/FileDescriptorPosix.h"
#include "Core/FileTrustPosix.h"
#include "Core/FilesystemException.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Torvex { namespace Logging { namespace Platform {

namespace {

[[noreturn]] void ThrowRefused(const std::string& reason, const boost::filesystem::path& folder)
{
    throw Core::FilesystemException(TORVEX_THROW_LOCATION) << Core::TagErrorMessage(reason) << Core::TagErrorPath(folder);
}

[[noreturn]] void ThrowError(int error, const boost::filesystem::path& folder)
{
    throw Core::FilesystemException(TORVEX_THROW_LOCATION)
        << Core::TagErrorCode(boost::system::error_code(error, boost::system::system_category())) << Core::TagErrorPath(folder);
}

} // namespace

void PrepareLogFolder(const boost::filesystem::path& folder)
{
    std::string reason;
    if (!Core::FileTrustPosix::AreFoldersTrusted(folder, reason))
        ThrowRefused(reason, folder);
    // Logs are the user's own business: new folders are private.
    const int created = Core::FileTrustPosix::CreateFolders(folder, S_IRWXU);
    if (created != 0)
        ThrowError(created, folder);
    struct stat status
    {
    };
    if (::lstat(folder.c_str(), &status) != 0)
        ThrowError(errno, folder);
    if (S_ISLNK(status.st_mode))
        ThrowRefused("the log folder is a link", folder);
    if (!S_ISDIR(status.st_mode))
        ThrowError(ENOTDIR, folder);
    if (status.st_uid != ::geteuid())
        ThrowRefused("the log folder belongs to user " + std::to_string(status.st_uid) +
                         ", not to the user running this program",
                     folder);
    if (!Core::FileTrustPosix::IsTrusted(status, S_IWGRP | S_IWOTH, "the log folder", "allow writing only to its owner",
                                   reason))
        ThrowRefused(reason, folder);
}

std::FILE* OpenLogFile(const boost::filesystem::path& file, bool createNew)
{
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (createNew ? O_CREAT | O_EXCL : 0);
    Core::FileDescriptorPosix descriptor(::open(file.c_str(), flags, 0644));
    if (!descriptor.IsOpen())
        return nullptr;
    struct stat status
    {
    };
    if (::fstat(descriptor.Get(), &status) != 0)
        return nullptr;
    // Another name of the same file (a hard link) could stand for any file of this user.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1)
    {
        errno = S_ISREG(status.st_mode) ? EPERM : EINVAL;
        return nullptr;
    }
    // The shared lock keeps retention in other processes away while the file is written.
    while (::flock(descriptor.Get(), LOCK_SH) != 0)
    {
        if (errno != EINTR)
            return nullptr;
    }
    // Retention may have deleted the file between the open and the lock.
    if (::fstat(descriptor.Get(), &status) != 0)
        return nullptr;
    if (status.st_nlink == 0)
    {
        errno = createNew ? EEXIST : ENOENT;
        return nullptr;
    }
    const int duplicate = ::fcntl(descriptor.Get(), F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(duplicate, "a");
    if (stream == nullptr)
    {
        const int error = errno;
        ::close(duplicate);
        errno = error;
    }
    // The duplicate shares the lock, which lasts until the stream closes it.
    return stream;
}

bool DeleteLogFileIfUnused(const boost::filesystem::path& file)
{
    const Core::FileDescriptorPosix descriptor(
        ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!descriptor.IsOpen() || ::flock(descriptor.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // The name must still be that of the file checked.
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(descriptor.Get(), &opened) != 0 || ::lstat(file.c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino || !S_ISREG(named.st_mode))
        return false;
    return ::unlink(file.c_str()) == 0;
}

}}} // namespace Torvex::Logging::Platform
