#include "Core/StringConversion.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

using namespace Torvex::Core;

namespace {

struct AnsiCase
{
    const char* name;
    std::string narrow;
    std::wstring wide;
};

} // namespace

// The ANSI conversions go through the system's code page; Wine's, like a Western Windows, is 1252.
TEST(StringConversionWindowsTest, AnsiIsTheWesternCodePage)
{
    ASSERT_EQ(1252u, ::GetACP()) << "the table below is code page 1252";
    const AnsiCase cases[] = {
        {"ASCII", "validate", L"validate"},
        {"Latin-1 letters", "caf\xE9 \xDC\xDF", L"caf\u00E9 \u00DC\u00DF"},
        // 0x80 to 0x9F are not the C1 controls in 1252.
        {"euro and quotes", "\x80 \x93x\x94", L"\u20AC \u201Cx\u201D"},
        {"empty", "", L""},
    };
    for (const AnsiCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wide, NarrowToWide(c.narrow));
        EXPECT_EQ(c.narrow, WideToNarrow(c.wide));
    }
}

// Characters the code page lacks become its default character, as the system's converter does.
TEST(StringConversionWindowsTest, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ("?mega ?", WideToNarrow(std::wstring(L"\u03A9mega \u0444")));
    EXPECT_EQ("??", WideToNarrow(std::wstring(L"\u4E2D\u6587")));
}

struct Utf8Case
{
    const char* name;
    std::string utf8;
    std::wstring wide;
};

// UTF-8 both ways, characters beyond the basic plane as surrogate pairs; malformed input is
// replaced by U+FFFD, not refused.
TEST(StringConversionWindowsTest, Utf8BothWaysAndReplacement)
{
    const Utf8Case roundTrips[] = {
        {"two-byte", "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
        {"three-byte", "\xE2\x82\xAC", L"\u20AC"},
        {"four-byte", "\xF0\x9F\x94\x91", L"\xD83D\xDD11"},
    };
    for (const Utf8Case& c : roundTrips)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wide, Utf8ToWide(c.utf8));
        EXPECT_EQ(c.utf8, WideToUtf8(c.wide));
    }
    EXPECT_EQ(std::wstring(L"a\uFFFDb"), Utf8ToWide(std::string("a\xFF" "b")));
    // Longer than the converter's work buffer.
    const std::wstring longText(100000, L'\u00E9');
    EXPECT_EQ(longText, Utf8ToWide(WideToUtf8(longText)));
}
