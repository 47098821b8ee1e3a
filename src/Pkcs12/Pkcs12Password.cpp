/*
 * Turns a wide password into UTF-8 and, if any byte is outside ASCII, into a second text with each
 * byte encoded again. The constructor does all the work; the accessors return pointers into the
 * object's own strings, so they must not outlive it.
 */
#include "Pkcs12/Pkcs12Password.h"

#include "Core/PreservedBytes.h"

#include <algorithm>

namespace Torvex { namespace Pkcs12 {

Pkcs12Password::Pkcs12Password(const std::wstring& password) : utf8(Core::PreservedBytes::ToUtf8(password))
{
    const std::string& text = utf8.Get();
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    if (ascii)
    {
        return;
    }
    // Each byte becomes the character of the same value, written as UTF-8 again.
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            legacy.Append(c);
        }
        else
        {
            // For U+00E9, UTF-8 gives C3 A9; C3 becomes C3 83 and A9 becomes C2 A9.
            legacy.Append(static_cast<char>(0xC0 | (byte >> 6)));
            legacy.Append(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

const char* Pkcs12Password::Standard() const
{
    return utf8.Empty() ? nullptr : utf8.Get().c_str();
}

const char* Pkcs12Password::Legacy() const
{
    return legacy.Empty() ? nullptr : legacy.Get().c_str();
}

}} // namespace Torvex::Pkcs12
