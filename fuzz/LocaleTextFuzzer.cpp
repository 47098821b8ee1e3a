// Converts hostile text between the locale's narrow encoding and wide text, under the locales
// a user may run with: the C locale, UTF-8, a single-byte and two multibyte encodings (compiled
// by make-seeds.sh into the data folder's "locales").
//
// Input: one byte that picks the locale, then the text.

#include "FuzzInput.h"
#include "FuzzSupport.h"

#include "Core/StringConversion.h"
#include "Core/StringConversionException.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Torvex;
using namespace Torvex::Core;

namespace {

struct LocaleChoice
{
    const char* name;
    bool utf8;        // UTF-8, or treated as UTF-8 like the C locale
    bool singleByte;  // every byte is one character
};

const LocaleChoice Locales[] = {
    {"C", true, false},
    {"C.UTF-8", true, false},
    {"en_US.ISO-8859-1", false, true},
    {"ja_JP.EUC-JP", false, false},
    {"zh_CN.GB18030", false, false},
};
constexpr std::size_t LocaleCount = sizeof Locales / sizeof Locales[0];

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string path = (Fuzz::DataFolder() / "locales").string() + ":/usr/lib/locale";
    ::setenv("LOCPATH", path.c_str(), 1);
    for (const LocaleChoice& choice : Locales)
    {
        if (std::setlocale(LC_CTYPE, choice.name) == nullptr)
        {
            std::string message = std::string("locale ") + choice.name + " is missing: run fuzz/make-seeds.sh";
            Fuzz::Fail(message.c_str());
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::FuzzInput input(data, size);
    const LocaleChoice& choice = Locales[input.TakeByte() % LocaleCount];
    std::setlocale(LC_CTYPE, choice.name);
    const std::string text = input.TakeRest();

    const std::wstring wide = NarrowToWide(text);
    Fuzz::Require(wide.size() <= text.size(), "more characters than bytes");
    Fuzz::Require(NarrowToWide(text, CodePageAnsi) == wide, "the default code page is not the locale's");
    Fuzz::Require(NarrowToWide(text.c_str()) == NarrowToWide(std::string(text.c_str())),
                  "the NUL-terminated form reads past the terminator");
    const std::string narrow = WideToNarrow(wide);
    if (choice.singleByte)
    {
        Fuzz::Require(wide.size() == text.size() && narrow == text, "single-byte text does not survive a round trip");
    }
    if (choice.utf8 && Utf8ToWide(text) == wide && WideToUtf8(wide) == text)
    {
        Fuzz::Require(narrow == text, "UTF-8 text does not survive a round trip in a UTF-8 locale");
    }

    bool ascii = true;
    for (const char byte : text)
    {
        ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
    }
    try
    {
        const std::wstring asciiWide = AsciiToWide(text);
        Fuzz::Require(ascii, "text outside ASCII converted as ASCII");
        Fuzz::Require(WideToAscii(asciiWide) == text, "ASCII does not survive a round trip");
    }
    catch (const StringConversionException&)
    {
        Fuzz::Require(!ascii, "ASCII text refused");
    }

    // The text's bytes as wide characters, back to the locale's encoding and to ASCII.
    std::wstring units(text.size() / sizeof(wchar_t), L'\0');
    if (!units.empty())
    {
        std::memcpy(&units[0], text.data(), units.size() * sizeof(wchar_t));
    }
    static_cast<void>(WideToNarrow(units));
    static_cast<void>(WideToNarrow(units, CodePageUtf8));
    try
    {
        static_cast<void>(WideToAscii(units));
    }
    catch (const StringConversionException&)
    {
        // Not ASCII.
    }
    return 0;
}
