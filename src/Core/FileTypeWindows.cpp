/*
 * Turns a handle type into a constant phrase; any other value, FILE_TYPE_DISK included, gets the
 * default.
 */
#include "Core/FileTypeWindows.h"

namespace Torvex { namespace Core {

const char* DescribeFileType(DWORD type)
{
    switch (type)
    {
    case FILE_TYPE_CHAR:
        return "a character device";
    case FILE_TYPE_PIPE:
        return "a pipe";
    default:
        return "not a file on a disk";
    }
}

}} // namespace Torvex::Core
