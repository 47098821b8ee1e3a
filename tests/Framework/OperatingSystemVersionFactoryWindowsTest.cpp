#include "Framework/OperatingSystemVersionFactoryWindows.h"

#include <gtest/gtest.h>

#include <string>

using namespace Torvex::Framework;

// The test prefix reports Windows 10 (winecfg -v win10), as a supported system does.
TEST(OperatingSystemVersionFactoryWindowsTest, ReadsTheRunningSystem)
{
    const OperatingSystemVersionWindows current = OperatingSystemVersionFactoryWindows::CurrentWindows();
    const OperatingSystemVersionWindows::Record& record = current.GetRecord();
    EXPECT_EQ(OperatingSystemVersionWindows::PlatformWin32Nt, record.platformId);
    EXPECT_TRUE(current >= WindowsVista());
    ASSERT_EQ(10u, record.majorVersion) << "the prefix must report Windows 10";
    EXPECT_EQ(0u, record.minorVersion);

    // The generation agrees with the registry's build number, read on its own.
    const boost::optional<std::wstring> build = OperatingSystemVersionFactoryWindows::ReadCurrentVersionValue(L"CurrentBuildNumber");
    ASSERT_TRUE(build);
    EXPECT_EQ(std::to_wstring(record.buildNumber), *build);
    if (record.productType == OperatingSystemVersionWindows::ProductTypeWorkstation)
    {
        EXPECT_EQ(record.buildNumber >= 22000 ? WindowsProduct::Windows11 : WindowsProduct::Windows10, record.product);
    }
    EXPECT_FALSE(OperatingSystemVersionFactoryWindows::ReadCurrentVersionValue(L"NoSuchValueForQuorvel"));
}
