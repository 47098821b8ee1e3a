/*
 * Checks that a byte buffer copies its input, shrinks in place and hands its contents over on swap
 * and move.
 */
#include "Core/SimpleBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

using Torvex::Core::SimpleBuffer;

namespace {

std::string TextOf(const SimpleBuffer& buffer)
{
    // Built from pointer and size, as the buffer's bytes need no terminating zero.
    return std::string(reinterpret_cast<const char*>(buffer.Data()), static_cast<std::size_t>(buffer.Size()));
}

} // namespace

TEST(SimpleBufferTest, CopiesGivenBytesAndShrinksOnlyTheSize)
{
    const char text[] = "abcdef";
    SimpleBuffer buffer(text, 6);
    EXPECT_EQ("abcdef", TextOf(buffer));
    const std::uint8_t* data = buffer.Data();
    buffer.SetSize(2);
    EXPECT_EQ("ab", TextOf(buffer));
    EXPECT_EQ(data, buffer.Data());
    // The size is 2 by now, so 3 is refused although the buffer was built with 6 bytes.
    EXPECT_THROW(buffer.SetSize(3), std::length_error);
    EXPECT_EQ(0u, SimpleBuffer(nullptr, 0).Size());
}

TEST(SimpleBufferTest, SwapAndMoveExchangeContents)
{
    SimpleBuffer first("one", 3);
    SimpleBuffer second("three", 5);
    first.Swap(second);
    EXPECT_EQ("three", TextOf(first));
    EXPECT_EQ("one", TextOf(second));

    SimpleBuffer moved(std::move(first));
    EXPECT_EQ("three", TextOf(moved));
    // Reading a moved-from buffer is intended here: a move must leave its source empty.
    EXPECT_EQ(0u, first.Size());

    second = std::move(moved);
    EXPECT_EQ("three", TextOf(second));
    EXPECT_EQ(0u, moved.Size());
}
