#include "Core/StringConversionPlatform.h"

#include <windows.h>

namespace Torvex { namespace Core { namespace Platform {

// The system's converters; invalid input is replaced (no MB_ERR_INVALID_CHARS), characters the
// ANSI code page lacks become its default character "?".
int MultiByteToWide(unsigned int codePage, const char* source, int sourceLength, wchar_t* target, int capacity,
                    int& error)
{
    const int converted = ::MultiByteToWideChar(codePage, 0, source, sourceLength, target, capacity);
    if (converted == 0)
    {
        error = static_cast<int>(::GetLastError());
    }
    return converted;
}

int WideToMultiByte(unsigned int codePage, const wchar_t* source, int sourceLength, char* target, int capacity,
                    int& error)
{
    // No best-fit mapping ("\u03A9" to "O"): a character the code page lacks must not turn into
    // another, meaningful one. UTF-8 takes no such flag.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int converted =
        ::WideCharToMultiByte(codePage, flags, source, sourceLength, target, capacity, nullptr, nullptr);
    if (converted == 0)
    {
        error = static_cast<int>(::GetLastError());
    }
    return converted;
}

}}} // namespace Torvex::Core::Platform
