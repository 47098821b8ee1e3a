#include "Core/ModuleAddressMap.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Torvex::Core;

namespace {

StackFrame FrameAt(std::uintptr_t address)
{
    StackFrame frame;
    frame.address = reinterpret_cast<const void*>(address);
    return frame;
}

} // namespace

// Two modules side by side; the second's mapping starts above its load base (an ELF object
// whose first segment is not at offset 0), so its offsets count from the base, not the mapping.
TEST(ModuleAddressMapTest, NamesTheModuleAndOffsetInsideEachRangeOnly)
{
    ModuleAddressMap map;
    map.Add({{L"first.exe", 0x1000, 0x1000, 0x2000}, {L"second.dll", 0x2000, 0x3000, 0x4000}});
    struct Case
    {
        std::uintptr_t address;
        const wchar_t* module;
        std::uint64_t offset;
    };
    const Case cases[] = {
        {0x0fff, L"", 0},           {0x1000, L"first.exe", 0}, {0x1fff, L"first.exe", 0xfff},
        {0x2000, L"", 0},           {0x2fff, L"", 0},          {0x3000, L"second.dll", 0x1000},
        {0x3fff, L"second.dll", 0x1fff}, {0x4000, L"", 0},
    };
    for (const Case& test : cases)
    {
        StackFrame frame = FrameAt(test.address);
        EXPECT_EQ(*test.module != L'\0', map.Resolve(frame)) << std::hex << test.address;
        EXPECT_EQ(test.module, frame.module) << std::hex << test.address;
        EXPECT_EQ(test.offset, frame.offset) << std::hex << test.address;
    }
}

TEST(ModuleAddressMapTest, KnownModulesAreKeptAndEmptyRangesIgnored)
{
    ModuleAddressMap map;
    map.Add({{L"old.so", 0x1000, 0x1000, 0x2000}});
    map.Add({{L"new.so", 0x1000, 0x1000, 0x2000}, {L"empty.so", 0x5000, 0x5000, 0x5000}});
    StackFrame frame = FrameAt(0x1800);
    ASSERT_TRUE(map.Resolve(frame));
    EXPECT_EQ(L"old.so", frame.module);
    StackFrame empty = FrameAt(0x5000);
    EXPECT_FALSE(map.Resolve(empty));
}

// A module loaded after the last read is found by reading the list again, at most once per
// capture however many frames miss.
TEST(ModuleAddressMapTest, RefreshesOncePerCaptureForUnknownAddresses)
{
    ModuleAddressMap map;
    int refreshes = 0;
    bool refreshed = false;
    const auto refresh = [&] {
        ++refreshes;
        map.Add({{L"late.so", 0x8000, 0x8000, 0x9000}});
    };
    StackFrame known = FrameAt(0x8100);
    map.Resolve(known, refreshed, refresh);
    EXPECT_EQ(L"late.so", known.module);
    EXPECT_EQ(0x100u, known.offset);
    StackFrame outside = FrameAt(0x100);
    map.Resolve(outside, refreshed, refresh);
    EXPECT_TRUE(outside.module.empty());
    EXPECT_EQ(1, refreshes);
}
