#include "Core/ConsoleOutputPlatform.h"

#include "Core/StringConversion.h"

#include <algorithm>

#include <io.h>
#include <windows.h>

namespace Torvex { namespace Core { namespace Platform {

bool WriteToConsole(std::FILE* stream, const std::string& text)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
    {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || ::GetConsoleMode(handle, &mode) == 0)
    {
        return false;
    }
    // What the stream still buffers goes first, so the order of the text stays.
    std::fflush(stream);
    const std::wstring wide = Utf8ToWide(text);
    std::size_t offset = 0;
    while (offset < wide.size())
    {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - offset, 16384));
        DWORD written = 0;
        if (::WriteConsoleW(handle, wide.data() + offset, chunk, &written, nullptr) == 0 || written == 0)
        {
            // The console refused the text: before anything was shown the stream takes the bytes,
            // whose failure the stream's flush check then reports.
            return offset != 0;
        }
        offset += written;
    }
    return true;
}

}}} // namespace Torvex::Core::Platform
