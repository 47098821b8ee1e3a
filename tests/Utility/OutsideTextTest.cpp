/*
 * Checks how OutsideText turns arbitrary bytes into text for a console, a log and JSON. Each table
 * row pairs raw bytes with their expected console form. The parameterised test compares ForConsole
 * and ForLog with that form, then decodes it with Recover and compares the result with the raw
 * bytes, which shows that escaping lost nothing. Separate tests cover JSON escaping and the UTF-8
 * check.
 */
#include "Utility/OutsideText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using Torvex::Utility::OutsideText;

namespace {

// Gives 0 to 15 for a digit in either case and -1 for any other character, so Recover can use the
// same call to test a digit and to convert it.
int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The reader's side of the console form: "\xNN" is a byte, "\uNNNN" a character (written as
// UTF-8), any other backslash itself.
std::string Recover(const std::string& shown)
{
    std::string bytes;
    for (std::size_t at = 0; at < shown.size(); ++at)
    {
        // A backslash in last place has nothing after it that could form an escape, so it is
        // copied like an ordinary character.
        if (shown[at] != '\\' || at + 1 == shown.size())
        {
            bytes += shown[at];
            continue;
        }
        const char next = shown[at + 1];
        // Both digits must be present. In `\x4\` the second one is a backslash, so the first
        // backslash is taken literally and the x and 4 are copied in later rounds.
        if (next == 'x' && at + 3 < shown.size() && HexValue(shown[at + 2]) >= 0 && HexValue(shown[at + 3]) >= 0)
        {
            bytes += static_cast<char>(HexValue(shown[at + 2]) * 16 + HexValue(shown[at + 3]));
            // Skips the x and the two digits; the loop's own increment steps past the backslash.
            at += 3;
        }
        else if (next == 'u' && at + 5 < shown.size() && HexValue(shown[at + 2]) >= 0 && HexValue(shown[at + 3]) >= 0 &&
                 HexValue(shown[at + 4]) >= 0 && HexValue(shown[at + 5]) >= 0)
        {
            unsigned value = 0;
            for (std::size_t i = 2; i < 6; ++i)
            {
                value = value * 16 + static_cast<unsigned>(HexValue(shown[at + i]));
            }
            // Below 0x800 two bytes are enough: 0x009B becomes C2 9B. From there on it takes
            // three: 0x202E becomes E2 80 AE. The final continuation byte is built the same way
            // for both, after the branch.
            if (value < 0x800)
            {
                bytes += static_cast<char>(0xC0 | (value >> 6));
            }
            else
            {
                bytes += static_cast<char>(0xE0 | (value >> 12));
                bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            }
            bytes += static_cast<char>(0x80 | (value & 0x3F));
            at += 5;
        }
        else
        {
            bytes += '\\';
        }
    }
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes)
    {
        // Without the cast, a byte from 0x80 up would be negative where char is signed and would
        // index in front of the table.
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

struct Shown
{
    const char* label;
    std::string text;
    std::string console;
};

// GoogleTest finds this overload by the argument's type and prints the label in place of a dump of
// the struct.
void PrintTo(const Shown& value, std::ostream* stream)
{
    *stream << value.label;
}

class OutsideTextTest : public ::testing::TestWithParam<Shown>
{
};

// The explicit length 4 keeps the zero byte, at which a plain literal would end. A backslash
// becomes \x5C where the text after it would read as an escape, as in `\x41`, but stays as it is
// in `\x4\` and in paths. U+00A0 stays raw because it lies just past the C1 controls. Literals are
// split before an "e" that would otherwise join the preceding hex escape.
const Shown shownCases[] = {
    {"LineFeedAndCarriageReturn", "a\nb\rc", "a\\x0Ab\\x0Dc"},
    {"EscapeAndBell", "\x1b]0;t\x07", "\\x1B]0;t\\x07"},
    {"ZeroByteAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
    {"C1Controls", "\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "\\u0080\\u009B\\u009F\xc2\xa0"},
    {"SeparatorsAndBidirectionalControls", "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xae\xe2\x81\xa6",
     "\\u2028\\u2029\\u202E\\u2066"},
    {"InvalidBytesOneEscapeEach", "\xff\xc3(\xe2\x82\xed\xa0\x80\xf5", "\\xFF\\xC3(\\xE2\\x82\\xED\\xA0\\x80\\xF5"},
    {"OverlongAndSurrogate", "\xc0\xaf\xed\xa0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
    {"WindowsPathKeepsItsBackslashes", "C:\\Users\\xavier\\site.pfx", "C:\\Users\\xavier\\site.pfx"},
    {"UncPathKeepsItsBackslashes", "\\\\server\\share\\u.pfx", "\\\\server\\share\\u.pfx"},
    {"BackslashBeforeWhatReadsAsAnEscape", "a\\x41\\u0041\\x4\\\\\n", "a\\x5Cx41\\x5Cu0041\\x4\\\\\\x0A"},
    {"TrailingBackslash", "end\\", "end\\"},
    {"PlainUnicode", "Gr\xc3\xbc\xc3\x9f" "e \xe8\xa8\xbc\xe6\x98\x8e \xf0\x9f\x94\x91", "Gr\xc3\xbc\xc3\x9f" "e \xe8\xa8\xbc\xe6\x98\x8e \xf0\x9f\x94\x91"},
};

} // namespace

TEST_P(OutsideTextTest, ConsoleAndLogShowOneInertLineFromWhichTheBytesComeBack)
{
    const Shown& shown = GetParam();
    EXPECT_EQ(shown.console, OutsideText::ForConsole(shown.text));
    EXPECT_EQ(shown.console, OutsideText::ForLog(shown.text));
    EXPECT_TRUE(OutsideText::IsUtf8(shown.console));
    // Compared as hex digits so that a mismatch in control or invalid bytes is readable in the
    // failure message.
    EXPECT_EQ(Hex(shown.text), Hex(Recover(shown.console)));
}

INSTANTIATE_TEST_SUITE_P(Texts, OutsideTextTest, ::testing::ValuesIn(shownCases),
                         [](const ::testing::TestParamInfo<Shown>& param) { return std::string(param.param.label); });

TEST(OutsideTextJsonTest, ADocumentKeepsItsMeaningAndLosesItsControls)
{
    // As a serialiser leaves them: C0 already escaped, the rest raw.
    const std::string document = "{\"file\":\"a\\n\x7f\xc2\x9b\xe2\x80\xae\xc3\xa9\xff\"}";
    EXPECT_EQ("{\"file\":\"a\\n\\u007f\\u009b\\u202e\xc3\xa9\\ufffd\"}", OutsideText::ForJson(document));
}

TEST(OutsideTextJsonTest, Utf8IsTellsValidFromInvalidText)
{
    EXPECT_TRUE(OutsideText::IsUtf8(""));
    // F4 8F BF BF is U+10FFFF, the last code point there is; F4 90 80 80 below is one past it.
    EXPECT_TRUE(OutsideText::IsUtf8("caf\xc3\xa9 \xf4\x8f\xbf\xbf"));
    EXPECT_FALSE(OutsideText::IsUtf8("caf\xe9"));
    EXPECT_FALSE(OutsideText::IsUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(OutsideText::IsUtf8("\xe0\x80\x80"));      // overlong
    EXPECT_FALSE(OutsideText::IsUtf8("\xc3"));              // cut short
}
