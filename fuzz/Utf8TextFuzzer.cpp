// Converts hostile text between UTF-8 and wide text, and checks the codec against the C
// library's own UTF-8 decoder.

#include "FuzzSupport.h"

#include "Core/StringConversion.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include <locale.h>

using namespace Torvex;
using namespace Torvex::Core;

namespace {

constexpr wchar_t Replacement = 0xFFFD;

bool IsScalarValue(wchar_t unit)
{
    const auto value = static_cast<std::uint32_t>(unit);
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// The C library's reading of the bytes as UTF-8; false at the first invalid sequence. The C
// library also takes sequences above U+10FFFF, which UTF-8 no longer allows, so they count as
// invalid here.
bool DecodeWithCLibrary(const std::string& text, std::wstring& decoded)
{
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < text.size())
    {
        wchar_t unit = 0;
        const std::size_t used = std::mbrtowc(&unit, text.data() + i, text.size() - i, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2))
        {
            return false;
        }
        if (!IsScalarValue(unit))
        {
            return false;
        }
        decoded.push_back(unit);
        i += used == 0 ? 1 : used;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    Fuzz::Require(utf8 != static_cast<locale_t>(nullptr), "no C.UTF-8 locale");
    ::uselocale(utf8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = Utf8ToWide(text);
    Fuzz::Require(wide.size() <= text.size(), "more characters than bytes");
    for (const wchar_t unit : wide)
    {
        Fuzz::Require(IsScalarValue(unit), "decoding made a surrogate or a value above U+10FFFF");
    }
    std::wstring reference;
    if (DecodeWithCLibrary(text, reference))
    {
        Fuzz::Require(wide == reference, "valid UTF-8 decodes otherwise than in the C library");
        Fuzz::Require(WideToUtf8(wide) == text, "valid UTF-8 does not survive a round trip");
    }
    else
    {
        Fuzz::Require(wide.find(Replacement) != std::wstring::npos, "invalid UTF-8 decodes without a replacement");
    }
    Fuzz::Require(Utf8ToWide(WideToUtf8(wide)) == wide, "decoded text changes through another round trip");

    // The same bytes as wide characters: encoding replaces what is not a scalar value and nothing else.
    std::wstring units(size / sizeof(wchar_t), L'\0');
    if (!units.empty())
    {
        std::memcpy(&units[0], data, units.size() * sizeof(wchar_t));
    }
    const std::string encoded = WideToUtf8(units);
    std::wstring encodedDecoded;
    Fuzz::Require(DecodeWithCLibrary(encoded, encodedDecoded), "encoding made invalid UTF-8");
    std::wstring expected = units;
    for (wchar_t& unit : expected)
    {
        if (!IsScalarValue(unit))
        {
            unit = Replacement;
        }
    }
    Fuzz::Require(encodedDecoded == expected, "encoding changed a character it should keep");
    return 0;
}
