#include "Support/TestFolder.h"
#include "Core/HandleWindows.h"

#include <gtest/gtest.h>

#include <utility>

#include <windows.h>

using namespace Torvex::Core;
using namespace Torvex::Test;

namespace {

// Opened without sharing: a second open fails with a sharing violation while the first handle is open.
HandleWindows OpenExclusively(const boost::filesystem::path& path)
{
    return OwnHandle(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
}

TEST(HandleWindowsTest, EitherFailureValueOfTheSystemGivesAnEmptyOwner)
{
    EXPECT_FALSE(OwnHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(OwnHandle(nullptr));
}

TEST(HandleWindowsTest, TheFileIsClosedWhenItsLastOwnerGoes)
{
    const TestFolder folder;
    const boost::filesystem::path path = folder.WriteFile("held.bin", "1");
    HandleWindows moved;
    {
        HandleWindows first = OpenExclusively(path);
        ASSERT_TRUE(first) << ::GetLastError();
        moved = std::move(first);
    }
    // The moved-from owner closed nothing: the file is still held.
    EXPECT_FALSE(OpenExclusively(path));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), ::GetLastError());
    moved.reset();
    EXPECT_TRUE(OpenExclusively(path)) << ::GetLastError();
}

} // namespace
