#include "Core/WindowsDeviceName.h"

#include <algorithm>

namespace Torvex { namespace Core {

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

wchar_t Upper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsPortDigit(wchar_t c)
{
    // The superscript digits one, two and three count as digits here too.
    return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// "\\.\" or "\\?\" (either separator): the length of the prefix, or 0.
std::size_t NamespacePrefix(const std::wstring& path)
{
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
                   IsSeparator(path[3])
               ? 4
               : 0;
}

// After a namespace prefix: "X:\..." or "UNC\server\share\...", a path into a file system.
bool IsFileSystemPath(const std::wstring& rest)
{
    if (rest.size() >= 3 && IsLetter(rest[0]) && rest[1] == L':' && IsSeparator(rest[2]))
    {
        return true;
    }
    return rest.size() >= 4 && Upper(rest[0]) == L'U' && Upper(rest[1]) == L'N' && Upper(rest[2]) == L'C' &&
           IsSeparator(rest[3]);
}

bool IsReservedName(const std::wstring& path)
{
    // After the last separator, or after a drive ("C:aux").
    std::size_t start = path.size() >= 2 && path[1] == L':' ? 2 : 0;
    for (std::size_t i = start; i < path.size(); ++i)
    {
        if (IsSeparator(path[i]))
        {
            start = i + 1;
        }
    }
    // The base name ends at the first "." or ":"; spaces before that end do not count.
    std::wstring base = path.substr(start);
    base = base.substr(0, base.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ')
    {
        base.pop_back();
    }
    std::transform(base.begin(), base.end(), base.begin(), Upper);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
    {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           IsPortDigit(base[3]);
}

} // namespace

bool WindowsDeviceName::Names(const std::wstring& path)
{
    const std::size_t prefix = NamespacePrefix(path);
    if (prefix != 0 && path[2] == L'.' && !IsFileSystemPath(path.substr(prefix)))
    {
        return true;
    }
    return IsReservedName(path.substr(prefix));
}

}} // namespace Torvex::Core
