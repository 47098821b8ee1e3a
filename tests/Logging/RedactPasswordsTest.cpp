/*
 * Compares RedactPasswords with fixed expectations and with std::regex running the same pattern as
 * a reference. RegexReplace is that reference, in a narrow and a wide form; the table test makes
 * both kinds of check, and CompareWithRegex gives random texts to both sides. The wide comparison
 * first drops characters that the run-time's regex would classify differently from the masking.
 */
#include "Logging/RedactPasswords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using Torvex::Logging::PasswordPatternText;
using Torvex::Logging::PasswordReplacementText;
using Torvex::Logging::RedactPasswords;

struct RedactCase
{
    const char* input;
    const char* expected;
};

// A value may end in up to two '=', so "abc===" leaves one behind, and a '.' ends it. A name
// counts only when a separator follows directly, which is why "passwords=abc" and "password+abc"
// stay as they are. Bytes outside ASCII are passed over like separators: after "\xc3\xbc" the mask
// replaces the "1".
const RedactCase RedactCases[] = {
    {"User PASSWORD=abc123 logged in", "User PASSWORD=XXX logged in"},
    {"password=abc pwd=def", "password=XXX pwd=XXX"},
    {"pwd: \"secret\" end", "pwd: \"XXX\" end"},
    {"password=abc==", "password=XXX"},
    {"password=abc===", "password=XXX="},
    {"passwords=abc", "passwords=abc"},
    {"pwd1=abc", "pwd1=abc"},
    {"the password", "the password"},
    {"password: ", "password: "},
    {"password=ab.cd", "password=XXX.cd"},
    {"Password = a+b/c-d==x", "Password = XXXx"},
    {"PaSsWoRd\t'x'", "PaSsWoRd\t'XXX'"},
    {"password\nsecret", "password\nXXX"},
    {"pwdpassword=1", "pwdpassword=XXX"},
    {"password+abc", "password+abc"},
    {"password/abc", "password/abc"},
    // At the end of the text the separators give back a '-' so that the value can start on it.
    {"password --", "password -XXX"},
    {"password:-=", "password:XXX"},
    {"password=", "password="},
    {"password=\xc3\xa9", "password=\xc3\xa9"},
    {"password=\xc3\xbc" "1", "password=\xc3\xbcXXX"},
    {"", ""},
    {"no secrets here", "no secrets here"},
};

std::string RegexReplace(const std::string& text)
{
    static const std::regex pattern(PasswordPatternText, std::regex::ECMAScript | std::regex::icase);
    return std::regex_replace(text, pattern, PasswordReplacementText);
}

std::wstring RegexReplace(const std::wstring& text)
{
    static const std::wstring patternText = [] {
        const std::string narrow = PasswordPatternText;
        // Widening one char at a time is right only while the pattern is plain ASCII.
        return std::wstring(narrow.begin(), narrow.end());
    }();
    static const std::wregex pattern(patternText, std::regex::ECMAScript | std::regex::icase);
    // $1 puts back the name and its separators. This text is written out separately, so it has to
    // change together with PasswordReplacementText.
    static const std::wstring replacement = L"$1XXX";
    return std::regex_replace(text, pattern, replacement);
}

TEST(RedactPasswordsTest, MasksTheValuesOfTheTable)
{
    for (const RedactCase& testCase : RedactCases)
    {
        EXPECT_EQ(testCase.expected, RedactPasswords(std::string(testCase.input))) << testCase.input;
        const std::string input = testCase.input;
        EXPECT_EQ(RegexReplace(input), RedactPasswords(input)) << input;
    }
}

TEST(RedactPasswordsTest, WideTextIsMaskedTheSameWay)
{
    EXPECT_EQ(L"pwd: \"XXX\" und pAsSwOrD=XXX.", RedactPasswords(std::wstring(L"pwd: \"geheim\" und pAsSwOrD=x+/y==.")));
    EXPECT_EQ(L"password=\u00e9XXX", RedactPasswords(std::wstring(L"password=\u00e9abc")));
}

TEST(RedactPasswordsTest, EmbeddedNulCharactersAreSeparators)
{
    // The explicit length counts the NUL, 3 + 1 + 11 = 15; without it the string would end after
    // "pwd".
    const std::string input("pwd\0secret tail", 15);
    EXPECT_EQ(std::string("pwd\0XXX tail", 12), RedactPasswords(input));
    EXPECT_EQ(RegexReplace(input), RedactPasswords(input));
}

// Random texts made of the characters that matter to the pattern, names included often, give
// the same result as the regular expression engine.
template <class String>
void CompareWithRegex(const std::vector<String>& pieces, unsigned seed)
{
    // A fixed seed repeats the same texts on the same standard library, so the round number in a
    // failure is enough to find its text.
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pieceCount(0, 12);
    // pieces must not be empty, or size() - 1 would wrap.
    std::uniform_int_distribution<std::size_t> pieceIndex(0, pieces.size() - 1);
    for (int round = 0; round < 4000; ++round)
    {
        String text;
        const std::size_t count = pieceCount(random);
        for (std::size_t i = 0; i < count; ++i)
            text += pieces[pieceIndex(random)];
        ASSERT_EQ(RegexReplace(text), RedactPasswords(text)) << "round " << round;
    }
}

TEST(RedactPasswordsTest, NarrowResultsEqualTheRegularExpressionOnRandomTexts)
{
    // Single letters let a name form across pieces, as "p", "w" and "d" do, and the lone high
    // bytes produce broken UTF-8 as well.
    const std::vector<std::string> pieces = {
        "password", "PASSWORD", "Pwd", "pwd", "pass", "p", "P", "w", "d", "=", "==", "-", "--", "+", "/", "_",
        " ", ":", "\"", "'", ".", "x", "Z", "9", "\n", "\t", "\xc3", "\xa9", std::string(1, '\0'), "\x7f", "\xff"};
    CompareWithRegex(pieces, 1234u);
}

// Whether the reference engine treats `c` as the masking does: outside ASCII, never a word
// character and never folded onto an ASCII letter. Run-times whose classic locale classifies by
// Unicode (MinGW's) take letters such as U+00E9 for word characters.
bool ReferenceAgreesOnCharacter(wchar_t c)
{
    // Where wchar_t is signed, the cast turns a negative value into a large one, so it is not
    // taken for ASCII.
    const auto isAscii = [](wchar_t character) { return static_cast<std::uint32_t>(character) < 0x80u; };
    if (isAscii(c))
        return true;
    static const std::regex_traits<wchar_t> traits;
    static const wchar_t wordName[] = L"w";
    static const auto word = traits.lookup_classname(wordName, wordName + 1);
    return !traits.isctype(c, word) && !isAscii(traits.translate_nocase(c));
}

TEST(RedactPasswordsTest, WideResultsEqualTheRegularExpressionOnRandomTexts)
{
    const std::vector<std::wstring> candidates = {
        L"password", L"PassWord", L"PWD", L"pwd", L"p", L"w", L"=", L"==", L"-", L"+", L"/", L"_", L" ", L":",
        L"\"", L"x", L"7", L"\n", L"\u00e9", L"\u017f", L"\u212a", L"\u0130", L"\u00df", L"\u00d7", L"\u2014",
        L"\U0001f600", std::wstring(1, L'\0')};
    // At most five of the eight candidates outside ASCII may drop out, so at least three stay in
    // the comparison.
    std::vector<std::wstring> pieces;
    for (const std::wstring& piece : candidates)
    {
        // Checks each unit of a piece: where wchar_t has 16 bits, U+1F600 consists of two.
        if (std::all_of(piece.begin(), piece.end(), ReferenceAgreesOnCharacter))
            pieces.push_back(piece);
    }
    // Characters outside ASCII remain whatever the run-time: U+00D7, U+2014 and U+1F600 are no
    // letters anywhere.
    ASSERT_LT(candidates.size() - pieces.size(), 6u);
    CompareWithRegex(pieces, 5678u);
}

} // namespace
