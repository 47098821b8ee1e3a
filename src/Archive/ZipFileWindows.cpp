#include "Archive/ZipFilePlatform.h"

// iowin32.h uses zip.h's macros without including it.
#include <minizip/zip.h>

#include <minizip/iowin32.h>

#include <cerrno>

namespace Torvex { namespace Archive { namespace Platform {

namespace {

// The errno value for the system's reason why the archive could not be opened; 0 where none fits.
int ErrnoForOpenFailure(DWORD error)
{
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return 0;
    }
}

} // namespace

// minizip's own file functions for wide names (CreateFileW), so that no name goes through the
// ANSI code page. They leave errno alone: a file that cannot be opened would otherwise be
// reported as a bad archive, so the system's reason is carried over.
void* OpenZipForWriting(const MinizipLibrary&, const boost::filesystem::path& path, int appendMode)
{
    zlib_filefunc64_def functions{};
    fill_win32_filefunc64W(&functions);
    ::SetLastError(ERROR_SUCCESS);
    void* archive = zipOpen2_64(path.c_str(), appendMode, nullptr, &functions);
    if (archive == nullptr)
    {
        const int reason = ErrnoForOpenFailure(::GetLastError());
        if (reason != 0)
        {
            errno = reason;
        }
    }
    return archive;
}

}}} // namespace Torvex::Archive::Platform
