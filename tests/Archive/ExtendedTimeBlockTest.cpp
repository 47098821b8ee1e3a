/*
 * Pins the exact bytes an ExtendedTimeBlock writes: five fixed ones, then the low 32 bits of the
 * time, lowest byte first. Serialize returns a buffer of its own, while SerializeTo fills the
 * caller's, which must hold at least nine bytes.
 */
#include "Archive/ExtendedTimeBlock.h"

#include "Core/RuntimeException.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Torvex::Archive::ExtendedTimeBlock;
using Torvex::Core::MutableBufferDescriptor;

struct TimeCase
{
    std::time_t time;
    std::array<std::uint8_t, 4> littleEndian;
};

TEST(ExtendedTimeBlock, SerializesNineLittleEndianBytes)
{
    // 0x180000002 needs 33 bits; dropping the top one leaves 0x80000002, written as 02 00 00 80.
    const TimeCase cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},
        {1614834367, {0xBF, 0x6A, 0x40, 0x60}},            // 2021-03-04T05:06:07Z
        {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x180000002LL, {0x02, 0x00, 0x00, 0x80}},        // past 2038: only the low 32 bits
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},                  // 1969 as the field's signed value
    };
    for (const TimeCase& c : cases)
    {
        const ExtendedTimeBlock block(c.time);
        ASSERT_EQ(9u, block.GetSerializedSize());
        const auto buffer = block.Serialize();
        ASSERT_EQ(9u, buffer->Size());
        const std::vector<std::uint8_t> bytes(buffer->Data(), buffer->Data() + buffer->Size());
        const std::vector<std::uint8_t> expected{0x55, 0x54, 0x05, 0x00, 0x01, c.littleEndian[0],
                                                 c.littleEndian[1], c.littleEndian[2], c.littleEndian[3]};
        EXPECT_EQ(expected, bytes) << c.time;
    }
}

TEST(ExtendedTimeBlock, WritesOnlyTheStartOfALargerBuffer)
{
    std::array<std::uint8_t, 12> buffer{};
    // The fill value differs from the bytes checked at 0 and 5, so written and untouched places
    // can be told apart. Index 5 is the lowest byte of time 1, and index 9 the first one past the
    // block.
    buffer.fill(0xAA);
    ExtendedTimeBlock(1).SerializeTo(MutableBufferDescriptor{buffer.data(), buffer.size()});
    EXPECT_EQ(0x55, buffer[0]);
    EXPECT_EQ(0x01, buffer[5]);
    EXPECT_EQ(0xAA, buffer[9]);
    EXPECT_EQ(0xAA, buffer[11]);
}

TEST(ExtendedTimeBlock, RefusesABufferTooSmall)
{
    // Eight bytes are one short of the block.
    std::array<std::uint8_t, 8> buffer{};
    buffer.fill(0xAA);
    EXPECT_THROW(ExtendedTimeBlock(1).SerializeTo(MutableBufferDescriptor{buffer.data(), buffer.size()}),
                 Torvex::Core::RuntimeException);
    // The first byte is unchanged, so the size is checked before anything is written.
    EXPECT_EQ(0xAA, buffer[0]);
}

} // namespace
