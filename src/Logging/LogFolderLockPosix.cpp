/*
 * Waits for an exclusive flock on the folder's own descriptor and keeps that descriptor as the
 * lock; a failure leaves handle_ at -1, so the destructor has nothing to close.
 */
#include "Logging/LogFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Torvex { namespace Logging {

LogFolderLock::LogFolderLock(const boost::filesystem::path& folder) : handle_(-1)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    int locked = 0;
    // A signal may interrupt the wait, which then starts again.
    while ((locked = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR)
    {
    }
    if (locked != 0)
    {
        ::close(descriptor);
        return;
    }
    handle_ = descriptor;
}

LogFolderLock::~LogFolderLock()
{
    if (handle_ != -1)
        ::close(static_cast<int>(handle_));
}

}} // namespace Torvex::Logging
