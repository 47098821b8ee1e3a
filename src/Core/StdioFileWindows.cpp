#include "Core/StdioFilePlatform.h"

#include "Core/ErrnoOfWindowsError.h"
#include "Core/HandleWindows.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace Torvex { namespace Core { namespace Platform {

// The C run-time's own _wfopen knows neither "x" nor "e", so the file is opened with CreateFileW
// (whose handles are not inherited without security attributes that ask for it) and handed to a
// stream. Other programs may read, write and delete the file while it is open, as on Linux.
std::FILE* OpenStdioFile(const boost::filesystem::path& path, const char* mode)
{
    const bool exclusive = std::strchr(mode, 'x') != nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    DWORD access = 0;
    DWORD disposition = 0;
    int flags = _O_BINARY;
    std::string streamMode;
    switch (mode[0])
    {
    case 'r':
        access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
        disposition = OPEN_EXISTING;
        flags |= update ? _O_RDWR : _O_RDONLY;
        streamMode = update ? "r+b" : "rb";
        break;
    case 'w':
        access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        disposition = exclusive ? CREATE_NEW : CREATE_ALWAYS;
        flags |= update ? _O_RDWR : _O_WRONLY;
        streamMode = update ? "w+b" : "wb";
        break;
    case 'a':
        access = FILE_APPEND_DATA | (update ? GENERIC_READ : 0);
        disposition = exclusive ? CREATE_NEW : OPEN_ALWAYS;
        flags |= _O_APPEND | (update ? _O_RDWR : _O_WRONLY);
        streamMode = update ? "a+b" : "ab";
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    HandleWindows handle = OwnHandle(::CreateFileW(path.c_str(), access,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
    {
        errno = ErrnoOfWindowsError(::GetLastError());
        return nullptr;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags);
    if (descriptor < 0)
    {
        return nullptr;
    }
    static_cast<void>(handle.release());
    std::FILE* stream = ::_fdopen(descriptor, streamMode.c_str());
    if (stream == nullptr)
    {
        const int error = errno;
        ::_close(descriptor);
        errno = error;
    }
    return stream;
}

}}} // namespace Torvex::Core::Platform
