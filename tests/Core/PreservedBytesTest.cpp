#include "Core/PreservedBytes.h"
#include "Core/StringConversion.h"

#include <gtest/gtest.h>

#include <string>

using Torvex::Core::PreservedBytes;

TEST(PreservedBytesTest, BytesThatAreNotUtf8ComeBackUnchanged)
{
    const std::string cases[] = {
        "caf\xE9",                  // Latin-1
        "\xE9t\xE9",                // at both ends
        "\xC3\xA9\xE9",             // valid UTF-8 followed by a stray byte
        "\xC3",                     // a sequence cut short
        "\xED\xB2\x80",             // an encoded surrogate is not UTF-8 either
        std::string("a\0\xFF", 3),  // a zero byte inside
    };
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::wstring wide = PreservedBytes::ToWide(bytes);
        EXPECT_EQ(bytes, PreservedBytes::ToUtf8(wide));
        EXPECT_EQ(bytes, PreservedBytes::ToNarrow(wide));
        // Not the replacement character: the bytes are told apart.
        EXPECT_EQ(std::wstring::npos, wide.find(L'\uFFFD'));
    }
    EXPECT_NE(PreservedBytes::ToWide("caf\xE9"), PreservedBytes::ToWide("caf\xE8"));
}

TEST(PreservedBytesTest, Utf8TextConvertsAsItAlwaysDid)
{
    for (const std::string text : {"", "ascii", "p\xC3\xA4sswort-\xE2\x82\xAC", "\xF0\x9F\x98\x80"})
    {
        SCOPED_TRACE(text);
        const std::wstring wide = PreservedBytes::ToWide(text);
        EXPECT_EQ(Torvex::Core::NarrowToWide(text), wide);
        EXPECT_EQ(Torvex::Core::WideToUtf8(wide), PreservedBytes::ToUtf8(wide));
    }
}
