#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>

namespace Torvex { namespace Logging {

// The log writers' exclusive lock on their folder, held (waited for when needed) until the
// object goes away; it leaves nothing in the folder. Linux: a lock (flock) on the folder itself.
// Windows: a named mutex of the session, named after the folder. When the lock cannot be had,
// nothing is held: writers may then start more files than needed, but lose no entry.
class LogFolderLock
{
public:
    explicit LogFolderLock(const boost::filesystem::path& folder);
    ~LogFolderLock();
    LogFolderLock(const LogFolderLock&) = delete;
    LogFolderLock& operator=(const LogFolderLock&) = delete;

    bool IsHeld() const { return handle_ != -1; }

private:
    // The folder's descriptor or the mutex's handle; -1 when nothing is held.
    std::intptr_t handle_;
};

}} // namespace Torvex::Logging
