#include "Core/WipedString.h"

#include <gtest/gtest.h>

#include <string>

using Torvex::Core::WipedString;
using Torvex::Core::WipedWString;

namespace {

// Long enough to live on the heap, not in the string's own small buffer.
const std::string LongPassword = "a password long enough to need the heap";

TEST(WipedStringTest, TakingATemporaryWipesIt)
{
    std::string source = LongPassword;
    const WipedString kept(std::move(source));
    EXPECT_EQ(LongPassword, kept.Get());
    // The source keeps its size, so its whole buffer can be looked at: nothing of the password is left.
    ASSERT_EQ(LongPassword.size(), source.size());
    EXPECT_EQ(std::string(LongPassword.size(), '\0'), source);
}

TEST(WipedStringTest, AssigningATemporaryWipesIt)
{
    std::wstring source(L"a wide password long enough to need the heap");
    const std::wstring copy = source;
    WipedWString kept;
    kept = std::move(source);
    EXPECT_EQ(copy, kept.Get());
    EXPECT_EQ(std::wstring(copy.size(), L'\0'), source);
}

TEST(WipedStringTest, ClearAndPopBackOverwriteWhatTheyDrop)
{
    WipedString text;
    for (const char c : LongPassword)
    {
        text.Append(c);
    }
    ASSERT_EQ(LongPassword, text.Get());
    const char* buffer = text.Get().data();
    text.PopBack();
    EXPECT_EQ('\0', buffer[LongPassword.size() - 1]);
    EXPECT_EQ(LongPassword.substr(0, LongPassword.size() - 1), text.Get());
    const std::size_t size = text.Size();
    text.Clear();
    EXPECT_TRUE(text.Empty());
    // Clearing keeps the buffer: the bytes it held are zero.
    ASSERT_EQ(buffer, text.Get().data());
    EXPECT_EQ(std::string(size, '\0'), std::string(buffer, size));
}

} // namespace
