#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdio>

namespace Torvex { namespace Logging { namespace Platform {

// Creates the log folder with its missing parents and makes sure that the writer works only in a
// folder of its own, not in one that another user controls or that a link redirects. Linux: every
// folder on the way belongs to root or this user and cannot be written by others
// (FileTrustPosix::AreFoldersTrusted, checked before anything is created); the log folder itself
// is no link, belongs to this user and cannot be written by group or others. Windows: the log
// folder is no reparse point. Throws FilesystemException naming the folder, with the reason.
void PrepareLogFolder(const boost::filesystem::path& folder);

// Opens a log file for appending, or creates it when `createNew` (EEXIST when it exists). A link
// is never followed (on Windows also one that is no reparse point: a Unix link under Wine) and
// only a regular file of this user with one name is taken. While the stream is open, retention in other processes leaves the file alone (DeleteLogFileIfUnused).
// The descriptor is not inherited by child processes. Null with errno set on failure.
std::FILE* OpenLogFile(const boost::filesystem::path& file, bool createNew);

// Deletes a log file unless a writer has it open. True when it was deleted.
bool DeleteLogFileIfUnused(const boost::filesystem::path& file);

}}} // namespace Torvex::Logging::Platform
