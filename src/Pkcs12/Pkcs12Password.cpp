#include "Pkcs12/Pkcs12Password.h"

#include "Core/PreservedBytes.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace Torvex { namespace Pkcs12 {

namespace {

void Wipe(std::string& text)
{
    if (!text.empty())
    {
        OPENSSL_cleanse(&text[0], text.size());
    }
}

} // namespace

Pkcs12Password::Pkcs12Password(const std::wstring& password) : utf8(Core::PreservedBytes::ToUtf8(password))
{
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    if (ascii)
    {
        return;
    }
    // Each byte becomes the character of the same value, written as UTF-8 again.
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            legacy += c;
        }
        else
        {
            legacy += static_cast<char>(0xC0 | (byte >> 6));
            legacy += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

Pkcs12Password::~Pkcs12Password()
{
    Wipe(utf8);
    Wipe(legacy);
}

const char* Pkcs12Password::Standard() const
{
    return utf8.empty() ? nullptr : utf8.c_str();
}

const char* Pkcs12Password::Legacy() const
{
    return legacy.empty() ? nullptr : legacy.c_str();
}

}} // namespace Torvex::Pkcs12
