#pragma once

#include <cstdint>
#include <string>

namespace RegistryTest {

// UTF-16LE with a byte order mark, for text of the Basic Multilingual Plane.
inline std::string Utf16LeWithMark(const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (const wchar_t c : text)
    {
        const auto unit = static_cast<std::uint32_t>(c);
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

// ASCII text as bytes.
inline std::string Narrow(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t c : text)
    {
        bytes += static_cast<char>(c);
    }
    return bytes;
}

} // namespace RegistryTest
