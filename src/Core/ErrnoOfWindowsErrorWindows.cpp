/*
 * Sorts Windows error codes into a few errno values with one stateless switch. Several codes share
 * a value, so the original code cannot be recovered from the result.
 */
#include "Core/ErrnoOfWindowsError.h"

#include <cerrno>

#include <windows.h>

namespace Torvex { namespace Core { namespace Platform {

int ErrnoOfWindowsError(unsigned long error)
{
    switch (error)
    {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // A malformed name is reported like a missing file.
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

}}} // namespace Torvex::Core::Platform
