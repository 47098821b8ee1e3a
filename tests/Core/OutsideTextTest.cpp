/*
 * Checks how text from outside is rendered for a console, a log and a JSON document. Each row of a
 * table pairs raw bytes with the console form expected for them. The parameterised test compares
 * that form with both the console and the log rendering, then decodes it again and compares the
 * result with the raw bytes, so a rendering that loses or confuses bytes fails even if it looks
 * harmless. The JSON form has its own fixed documents, since it replaces invalid bytes and cannot
 * be reversed.
 */
#include "Core/OutsideText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using Torvex::Core::OutsideText;

namespace {

// Gives -1 for a character that is no hex digit, so one call both tests and reads. Both letter
// cases count: 'B' and 'b' are 11.
int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The four hex digits at `at` as a number; -1 when they are not there.
long HexNumber(const std::string& text, std::size_t at)
{
    if (text.size() < at + 4)
    {
        return -1;
    }
    long value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
    {
        if (HexValue(text[i]) < 0)
        {
            return -1;
        }
        // Each digit shifts the earlier ones up by four bits: "0041" runs through 0, 0, 4 and 65.
        value = value * 16 + HexValue(text[i]);
    }
    return value;
}

// The branches write the lead byte and any middle bytes; the last line adds the low six bits for
// every value from 0x80 up. 0x9B becomes 0xC0 | 2 = 0xC2, then 0x80 | 0x1B = 0x9B. Callers must
// stay within 0x10FFFF, the highest value a surrogate pair can give.
void AppendUtf8(std::string& bytes, unsigned long value)
{
    if (value < 0x80)
    {
        bytes += static_cast<char>(value);
        return;
    }
    if (value < 0x800)
    {
        bytes += static_cast<char>(0xC0 | (value >> 6));
    }
    else if (value < 0x10000)
    {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    else
    {
        bytes += static_cast<char>(0xF0 | (value >> 18));
        bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    bytes += static_cast<char>(0x80 | (value & 0x3F));
}

// The reader's side of the console form: "\xNN" is a byte, "\uNNNN" a character (written as
// UTF-8), two of them a surrogate pair, any other backslash itself.
std::string Recover(const std::string& shown)
{
    std::string bytes;
    for (std::size_t at = 0; at < shown.size(); ++at)
    {
        // A backslash at the very end starts no escape and is copied; this test also keeps the
        // read of the next character inside the text.
        if (shown[at] != '\\' || at + 1 == shown.size())
        {
            bytes += shown[at];
            continue;
        }
        const char next = shown[at + 1];
        // The length is tested before the digits are read. In "\xavier" the 'v' is no hex digit,
        // so the backslash of a Windows path stays a backslash.
        if (next == 'x' && at + 3 < shown.size() && HexValue(shown[at + 2]) >= 0 && HexValue(shown[at + 3]) >= 0)
        {
            bytes += static_cast<char>(HexValue(shown[at + 2]) * 16 + HexValue(shown[at + 3]));
            // Three here and one from the loop pass the four characters of "\xNN".
            at += 3;
        }
        else if (next == 'u' && HexNumber(shown, at + 2) >= 0)
        {
            unsigned long value = static_cast<unsigned long>(HexNumber(shown, at + 2));
            // Leaves `at` on the last digit, so a following escape would begin at `at + 1`. That
            // position is at most the size, which compare() accepts.
            at += 5;
            const long low = shown.compare(at + 1, 2, "\\u") == 0 ? HexNumber(shown, at + 3) : -1;
            if (value >= 0xD800 && value <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF)
            {
                // Each half carries ten bits: D834 and DD73 give 0x10000 + (0x34 << 10) + 0x173 =
                // 0x1D173. The second escape is consumed here too, or it would be decoded again on
                // its own.
                value = 0x10000 + ((value - 0xD800) << 10) + (static_cast<unsigned long>(low) - 0xDC00);
                at += 6;
            }
            AppendUtf8(bytes, value);
        }
        else
        {
            // Takes only the backslash, so the character after it is looked at afresh and may
            // itself start an escape, as in two backslashes followed by "\x0A".
            bytes += '\\';
        }
    }
    return bytes;
}

// Makes a failed comparison readable when the bytes are controls or zeros. The casts keep bytes
// from 0x80 up from becoming negative indexes where char is signed.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes)
    {
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

// One row: the raw bytes and the one line they must be shown as. The label also becomes the test's
// name.
struct Shown
{
    const char* label;
    std::string text;
    std::string console;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the row's
// contents.
void PrintTo(const Shown& value, std::ostream* stream)
{
    *stream << value.label;
}

class OutsideTextTest : public ::testing::TestWithParam<Shown>
{
};

// A text with a zero byte needs an explicit length, or it would end there. Literals are split
// where a letter such as 'e' follows a hex escape, which would otherwise swallow it. A backslash
// becomes "\x5C" only where the text after it would read as an escape.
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
    // Names that would print exactly as other names.
    {"InvisibleFormatCharacters",
     "site\xe2\x80\x8b.pfx \xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xef\xbb\xbf\xc2\xad\xe2\x81\xa0\xe2\x81\xa4",
     "site\\u200B.pfx \\u200E\\u200F\\u061C\\uFEFF\\u00AD\\u2060\\u2064"},
    {"TagsAndFormatCharactersBeyondTheBasicPlane", "\xf3\xa0\x80\x81\xf3\xa0\x81\x81\xf3\xa0\x81\xbf\xf0\x9d\x85\xb3",
     "\\uDB40\\uDC01\\uDB40\\uDC41\\uDB40\\uDC7F\\uD834\\uDD73"},
    {"GraphemeJoinerVariationSelectorAndFillers", "\xcd\x8f\xef\xb8\x8f\xe3\x85\xa4\xe1\xa0\x8e",
     "\\u034F\\uFE0F\\u3164\\u180E"},
    {"PlainUnicode", "Gr\xc3\xbc\xc3\x9f" "e \xe8\xa8\xbc\xe6\x98\x8e \xf0\x9f\x94\x91", "Gr\xc3\xbc\xc3\x9f" "e \xe8\xa8\xbc\xe6\x98\x8e \xf0\x9f\x94\x91"},
};

} // namespace

TEST_P(OutsideTextTest, ConsoleAndLogShowOneInertLineFromWhichTheBytesComeBack)
{
    const Shown& shown = GetParam();
    EXPECT_EQ(shown.console, OutsideText::ForConsole(shown.text));
    EXPECT_EQ(shown.console, OutsideText::ForLog(shown.text));
    EXPECT_TRUE(OutsideText::IsUtf8(shown.console));
    // Compares the decoded bytes, so two different texts cannot pass with the same console form.
    EXPECT_EQ(Hex(shown.text), Hex(Recover(shown.console)));
}

// GoogleTest needs labels that are unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Texts, OutsideTextTest, ::testing::ValuesIn(shownCases),
                         [](const ::testing::TestParamInfo<Shown>& param) { return std::string(param.param.label); });

TEST(OutsideTextJsonTest, ADocumentKeepsItsMeaningAndLosesItsControls)
{
    // As a serialiser leaves them: C0 already escaped, the rest raw.
    const std::string document = "{\"file\":\"a\\n\x7f\xc2\x9b\xe2\x80\xae\xc3\xa9\xff\"}";
    // The existing "\n" escape must not be escaped twice, and the printable U+00E9 stays raw. The
    // stray byte FF becomes U+FFFD, so its value is lost.
    EXPECT_EQ("{\"file\":\"a\\n\\u007f\\u009b\\u202e\xc3\xa9\\ufffd\"}", OutsideText::ForJson(document));
}

TEST(OutsideTextJsonTest, InvisibleCharactersBecomeEscapesAndPairsBeyondTheBasicPlane)
{
    const std::string document = "{\"file\":\"site\xe2\x80\x8b\xf3\xa0\x81\x81.pfx\"}";
    // A JSON escape has four digits, so U+E0041 needs two: 0xD0041 above 0x10000 splits into 0x340
    // and 0x41, giving db40 and dc41.
    EXPECT_EQ("{\"file\":\"site\\u200b\\udb40\\udc41.pfx\"}", OutsideText::ForJson(document));
}

TEST(OutsideTextJsonTest, Utf8IsTellsValidFromInvalidText)
{
    EXPECT_TRUE(OutsideText::IsUtf8(""));
    // The last four bytes are U+10FFFF, the highest code point; the next value up is refused
    // below.
    EXPECT_TRUE(OutsideText::IsUtf8("caf\xc3\xa9 \xf4\x8f\xbf\xbf"));
    EXPECT_FALSE(OutsideText::IsUtf8("caf\xe9"));
    EXPECT_FALSE(OutsideText::IsUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(OutsideText::IsUtf8("\xe0\x80\x80"));      // overlong
    EXPECT_FALSE(OutsideText::IsUtf8("\xc3"));              // cut short
}
