/*
 * Checks the conversions between wide text and UTF-8, the locale's narrow encoding and strict
 * ASCII, mostly through tables that pair both forms. The lenient conversions replace what they
 * can't represent, while the ASCII ones throw. The tables take one wide unit for each code point,
 * so they need a 32-bit wchar_t. Most tests depend on the process still being in the C locale; the
 * Latin-1 test changes it through a scoped object that puts it back.
 */
#include "Support/RunChild.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/StringConversion.h"
#include "Core/StringConversionException.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

using namespace Torvex::Core;

namespace {

// The replacement character as a string, so the expected texts can be joined with +.
const std::wstring Fffd(1, L'\uFFFD');

struct Utf8Case
{
    const char* name;
    std::string utf8;
    std::wstring wide;
};

} // namespace

TEST(StringConversionTest, Utf8ToWideDecodesAndReplacesEachMaximalInvalidSubsequence)
{
    // A cut-off but so far valid sequence gives one replacement: E2 82 at the end becomes a single
    // U+FFFD. In E0 80 AF the 80 may not follow E0, so the sequence breaks at once and each of the
    // three bytes is replaced on its own. The byte that breaks a sequence is read again, which is
    // why the A after F0 9F 98 survives.
    const Utf8Case cases[] = {
        {"empty", "", L""},
        {"ascii", "abc", L"abc"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"lone continuation", "a\x80z", L"a" + Fffd + L"z"},
        {"two continuations", "\x80\xBF", Fffd + Fffd},
        {"overlong two-byte lead", "\xC0\xAF", Fffd + Fffd},
        {"overlong three-byte form", "\xE0\x80\xAF", Fffd + Fffd + Fffd},
        {"encoded surrogate", "\xED\xA0\x80", Fffd + Fffd + Fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd},
        {"bytes F5 and FF", "\xF5\xFF", Fffd + Fffd},
        {"truncated three-byte at end", "x\xE2\x82", L"x" + Fffd},
        {"truncated four-byte before ASCII", "\xF0\x9F\x98" "A", Fffd + L"A"},
        {"valid after invalid", "\xE2\x28\xA1", Fffd + L"(" + Fffd},
    };
    for (const Utf8Case& c : cases)
    {
        EXPECT_EQ(c.wide, Utf8ToWide(c.utf8)) << c.name;
        // Without setlocale the narrow encoding is ASCII, which is read as UTF-8.
        EXPECT_EQ(c.wide, NarrowToWide(c.utf8)) << c.name;
        EXPECT_EQ(c.wide, NarrowToWide(c.utf8, CodePageUtf8)) << c.name;
    }
}

TEST(StringConversionTest, WideToUtf8EncodesAndReplacesUnencodableUnits)
{
    // A surrogate, a value above 0x10FFFF or a negative unit becomes one U+FFFD, written as EF BF
    // BD, and its neighbours stay. The literal before "b" is split because b is a hex digit and
    // would otherwise join the escape.
    const Utf8Case cases[] = {
        {"empty", "", L""},
        {"ascii", "abc", L"abc"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", L"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"highest code point", "\xF4\x8F\xBF\xBF", std::wstring(1, static_cast<wchar_t>(0x10FFFF))},
        {"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"lone high surrogate", "a\xEF\xBF\xBD", std::wstring(L"a") + static_cast<wchar_t>(0xD800)},
        {"lone low surrogate", "\xEF\xBF\xBD" "b", std::wstring(1, static_cast<wchar_t>(0xDFFF)) + L"b"},
        {"beyond Unicode", "\xEF\xBF\xBD", std::wstring(1, static_cast<wchar_t>(0x110000))},
        {"negative unit", "\xEF\xBF\xBD", std::wstring(1, static_cast<wchar_t>(-1))},
    };
    for (const Utf8Case& c : cases)
    {
        EXPECT_EQ(c.utf8, WideToUtf8(c.wide)) << c.name;
        EXPECT_EQ(c.utf8, WideToNarrow(c.wide)) << c.name;
        EXPECT_EQ(c.utf8, WideToNarrow(c.wide, CodePageUtf8)) << c.name;
    }
}

TEST(StringConversionTest, CStringFormsDropTheTerminator)
{
    EXPECT_EQ(L"", NarrowToWide(""));
    EXPECT_EQ(L"", NarrowToWide("", CodePageUtf8));
    const std::wstring converted = NarrowToWide("d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(L"d\u00E9j\u00E0", converted);
    // The six bytes hold four characters. A converter that counted the terminator would give five,
    // with a NUL at the end.
    EXPECT_EQ(4u, converted.size());
    // A C string ends at its first NUL.
    EXPECT_EQ(L"ab", NarrowToWide(std::string("ab\0cd", 5).c_str(), CodePageUtf8));
}

TEST(StringConversionTest, ThreadedLongTextsGrowTheWorkBuffersOfAFreshThread)
{
    // Run on a new thread so that its converter starts with the 256-unit buffers.
    std::thread fresh([] {
        const std::string ascii300(300, 'x');
        EXPECT_EQ(std::wstring(300, L'x'), Utf8ToWide(ascii300));
        // The second call meets buffers that the first one has already enlarged, so both the
        // growing and the reuse are covered.
        EXPECT_EQ(std::wstring(300, L'x'), Utf8ToWide(ascii300));
        // A short text after a long one shows that nothing of the earlier content is left in the
        // result.
        EXPECT_EQ(L"short", Utf8ToWide("short"));

        // 300 characters of two bytes each: 600 narrow bytes.
        std::string accented;
        for (int i = 0; i < 300; ++i)
        {
            accented += "\xC3\xA9";
        }
        // Encoding makes this text twice as long, 300 units to 600 bytes, so an output buffer
        // sized by the input length would be too small.
        const std::wstring wide(300, L'\u00E9');
        EXPECT_EQ(accented, WideToUtf8(wide));
        EXPECT_EQ(accented, WideToUtf8(wide));
        EXPECT_EQ(wide, Utf8ToWide(accented));

        std::string longer(5000, 'a');
        // The invalid byte comes after 5000 valid ones, so the replacement has to work far beyond
        // the initial buffer size too.
        longer += "\xFF";
        EXPECT_EQ(std::wstring(5000, L'a') + Fffd, Utf8ToWide(longer));
        EXPECT_EQ(L"after", Utf8ToWide("after"));
    });
    fresh.join();
}

TEST(StringConversionTest, AsciiToWideCopiesEveryByteBelow128)
{
    std::string all;
    std::wstring expected;
    // Starts at 0, so the text contains a NUL and the conversions have to go by length, not by
    // terminator.
    for (int byte = 0; byte < 0x80; ++byte)
    {
        all += static_cast<char>(byte);
        expected += static_cast<wchar_t>(byte);
    }
    EXPECT_EQ(expected, AsciiToWide(all));
    EXPECT_EQ(all, WideToAscii(expected));
    EXPECT_EQ(L"", AsciiToWide(""));
    EXPECT_EQ("", WideToAscii(L""));
}

TEST(StringConversionTest, AsciiToWideRejectsEveryByteFrom128)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte)
    {
        // The valid prefix puts the bad byte at the end, so a check of the first byte alone would
        // not pass.
        const std::string text = std::string("ok") + static_cast<char>(byte);
        EXPECT_THROW(AsciiToWide(text), StringConversionException) << byte;
    }
}

TEST(StringConversionTest, WideToAsciiRejectsEveryUnitAbove127)
{
    // 0x80 is the first value outside ASCII. The -1 is negative where wchar_t is signed, so a
    // plain test for values above 127 would let it through.
    const wchar_t units[] = {0x80, 0xFF, 0x100, 0x20AC, 0xD800, 0x10FFFF, static_cast<wchar_t>(-1)};
    for (const wchar_t unit : units)
    {
        const std::wstring text = std::wstring(L"ok") + unit;
        EXPECT_THROW(WideToAscii(text), StringConversionException) << static_cast<long>(unit);
    }
}

TEST(StringConversionTest, StrictAsciiFailureCarriesNoErrorInfo)
{
    try
    {
        AsciiToWide("\xC3\xA9");
        FAIL() << "no exception";
    }
    catch (const StringConversionException& error)
    {
        // get_error_info returns null when the tag was never attached. Strict ASCII failures come
        // with a stack trace but no error code or message.
        EXPECT_EQ(nullptr, boost::get_error_info<TagErrorCode>(error));
        EXPECT_EQ(nullptr, boost::get_error_info<TagErrorMessage>(error));
        EXPECT_NE(nullptr, boost::get_error_info<TagErrorStackTrace>(error));
    }
}

namespace {

// A single-byte (Latin-1) locale compiled with localedef into a folder of its own and made the
// process's LC_CTYPE; the C locale and the folder come back afterwards.
class ScopedLatin1Locale
{
public:
    // The steps depend on their order: the locale is compiled first, then LOCPATH points the C
    // library at the folder, and only then can setlocale find it.
    ScopedLatin1Locale()
    {
        const std::string name = "en_US.ISO-8859-1";
        // localedef exits with 1 after mere warnings, so success is the compiled file.
        Torvex::Test::RunChild("localedef", {"-i", "en_US", "-f", "ISO-8859-1", (folder_.Path() / name).string()});
        environment_.Set("LOCPATH", folder_.Path().string());
        // The file is tested first, so setlocale is not called when the compilation gave nothing
        // and the C locale stays in force.
        available_ = boost::filesystem::exists(folder_.Path() / name / "LC_CTYPE")
                     && std::setlocale(LC_CTYPE, name.c_str()) != nullptr;
    }

    // The body runs before the members are destroyed, so the C locale is back before the
    // environment and then the folder are released, in reverse order of declaration.
    ~ScopedLatin1Locale() { std::setlocale(LC_CTYPE, "C"); }

    // A copy would reset the locale a second time, while the other object still counts on it.
    ScopedLatin1Locale(const ScopedLatin1Locale&) = delete;
    ScopedLatin1Locale& operator=(const ScopedLatin1Locale&) = delete;

    bool Available() const { return available_; }

private:
    Torvex::Test::TestFolder folder_;
    Torvex::Test::ScopedEnvironment environment_;
    bool available_ = false;
};

} // namespace

TEST(StringConversionTest, LocaleEncodingWritesWhatItLacksAsQuestionMarks)
{
    const ScopedLatin1Locale locale;
    ASSERT_TRUE(locale.Available()) << "localedef could not make en_US.ISO-8859-1 (Debian package locales)";

    const std::wstring tag(1, static_cast<wchar_t>(0xE0036));  // the C library drops it without a trace
    // Latin-1 has é as E9 but no euro sign, so that becomes a question mark. The tag between a and
    // b shows that the mark appears at the place of the lost character.
    const struct
    {
        std::wstring wide;
        std::string narrow;
    } cases[] = {
        {L"caf\u00E9", "caf\xE9"},
        {L"\u20AC 5", "? 5"},
        {tag, "?"},
        {L"a" + tag + L"b", "a?b"},
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(testCase.narrow, WideToNarrow(testCase.wide)) << testCase.narrow;
    }
    // A lone E9 is not valid UTF-8 and would decode to U+FFFD, so this result proves that the
    // locale's encoding was used.
    EXPECT_EQ(L"caf\u00E9", NarrowToWide(std::string("caf\xE9")));
}
