/*
 * Checks how Windows version records are built, ordered and matched to a product, using made-up
 * versions so that no Windows system is needed. The helpers take a record from MakeWindowsVersion,
 * change chosen fields and wrap it again, which gives the comparison tests fields that
 * MakeWindowsVersion has no parameter for. The product tests pass DetectWindowsProduct plain
 * values and cover both its answers and its exceptions. One test asks the POSIX factory for the
 * value it reports for the running system.
 */
#include "Framework/OperatingSystemVersionFactoryPosix.h"
#include "Framework/OperatingSystemVersionWindows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Torvex::Framework;

namespace {

using Version = OperatingSystemVersionWindows;
constexpr std::uint8_t Workstation = Version::ProductTypeWorkstation;
constexpr std::uint8_t DomainController = Version::ProductTypeDomainController;
constexpr std::uint8_t Server = Version::ProductTypeServer;

// The record is a copy, so changing it touches no other version; a new Version is then made from
// it.
Version WithServicePack(unsigned major, unsigned minor, std::uint16_t servicePack)
{
    Version::Record record = MakeWindowsVersion(major, minor, false, false, WindowsProduct::Unspecified).GetRecord();
    record.servicePackMajor = servicePack;
    return Version(record);
}

// Sets fields that must not influence the order. The minor service pack follows from the build so
// that it differs too: 19045 % 7 is 5 and 22621 % 7 is 4. The major service pack is left alone,
// because that one does count.
Version WithBuild(std::uint32_t build, std::uint8_t productType)
{
    Version::Record record = MakeWindowsVersion(10, 0, false, false, WindowsProduct::Windows10).GetRecord();
    record.buildNumber = build;
    record.productType = productType;
    record.servicePackMinor = static_cast<std::uint16_t>(build % 7);
    record.tabletPc = 1;
    return Version(record);
}

} // namespace

TEST(OperatingSystemVersionWindowsTest, MakeWindowsVersionFillsTheComparisonFields)
{
    // The product is stored as given, even though Server2019 does not belong to version 5.2: the
    // function fills fields and does not check that they fit together.
    const Version::Record server = MakeWindowsVersion(5, 2, true, true, WindowsProduct::Server2019).GetRecord();
    EXPECT_EQ(5u, server.majorVersion);
    EXPECT_EQ(2u, server.minorVersion);
    EXPECT_EQ(Version::PlatformWin32Nt, server.platformId);
    EXPECT_EQ(Server, server.productType);
    EXPECT_EQ(1, server.serverR2);
    EXPECT_EQ(WindowsProduct::Server2019, server.product);
    EXPECT_EQ(0u, server.buildNumber);
    EXPECT_EQ(0, server.starter + server.tabletPc + server.mediaCenter);

    const Version::Record vista = WindowsVista().GetRecord();
    EXPECT_EQ(6u, vista.majorVersion);
    EXPECT_EQ(0u, vista.minorVersion);
    EXPECT_EQ(Workstation, vista.productType);
    EXPECT_EQ(0, vista.serverR2);
    EXPECT_EQ(WindowsProduct::Unspecified, vista.product);
}

TEST(OperatingSystemVersionWindowsTest, ComparisonRulesApplyInOrder)
{
    struct Case
    {
        const char* name;
        Version a;
        Version b;
        bool aLess;
        bool bLess;
    };
    // Fixes the server flag at false, so rows built with it differ only in the numbers, R2 and the
    // product.
    const auto make = [](unsigned major, unsigned minor, bool r2, WindowsProduct product) {
        return MakeWindowsVersion(major, minor, false, r2, product);
    };
    // The order is major, minor, R2, product, major service pack, and the first difference
    // decides. Numbers compare as numbers, so 6.10 is above 6.3. R2 counts only for version 5.2:
    // it separates the two 5.2 entries but not the two 6.1 ones. In the row with service pack 3,
    // Windows10 still ranks above Unspecified, because the product is looked at first.
    const std::vector<Case> cases = {
        {"7 against Vista", make(6, 1, false, WindowsProduct::Unspecified), WindowsVista(), false, true},
        {"XP against Vista", make(5, 1, false, WindowsProduct::Unspecified), WindowsVista(), true, false},
        {"major before minor", make(5, 9, false, WindowsProduct::Unspecified), make(6, 0, false, WindowsProduct::Unspecified), true, false},
        {"minor above 9", make(6, 10, false, WindowsProduct::Unspecified), make(6, 3, false, WindowsProduct::Unspecified), false, true},
        {"R2 on 5.2", make(5, 2, true, WindowsProduct::Unspecified), make(5, 2, false, WindowsProduct::Unspecified), false, true},
        {"R2 outside 5.2 ignored", make(6, 1, true, WindowsProduct::Unspecified), make(6, 1, false, WindowsProduct::Unspecified), false, false},
        {"R2 before product", make(5, 2, true, WindowsProduct::Unspecified), make(5, 2, false, WindowsProduct::Windows11), false, true},
        {"product", make(10, 0, false, WindowsProduct::Windows11), make(10, 0, false, WindowsProduct::Server2022), false, true},
        {"product before service pack", make(10, 0, false, WindowsProduct::Windows10),
         WithServicePack(10, 0, 3), false, true},
        {"service pack", WithServicePack(6, 0, 2), WithServicePack(6, 0, 1), false, true},
        {"build and other fields ignored", WithBuild(19045, Workstation), WithBuild(22621, Server), false, false},
        {"equal", WindowsVista(), WindowsVista(), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both directions are checked, since equal versions show only by neither being less. The
        // >= operator must be the exact opposite of <.
        EXPECT_EQ(c.aLess, c.a < c.b);
        EXPECT_EQ(c.bLess, c.b < c.a);
        EXPECT_EQ(!c.aLess, c.a >= c.b);
        EXPECT_EQ(!c.bLess, c.b >= c.a);
    }
}

TEST(OperatingSystemVersionWindowsTest, CopiesOwnTheirRecords)
{
    // The inner block destroys original before copy is read, so the assignment must have given
    // copy a record of its own.
    Version copy = WindowsVista();
    {
        const Version original = MakeWindowsVersion(10, 0, true, false, WindowsProduct::Server2022);
        copy = original;
    }
    EXPECT_EQ(WindowsProduct::Server2022, copy.GetRecord().product);
    const Version second(copy);
    EXPECT_FALSE(second < copy);
    EXPECT_FALSE(copy < second);
}

TEST(OperatingSystemVersionWindowsTest, CurrentLinuxValueIsAtLeastVista)
{
    const Version current = OperatingSystemVersionFactoryPosix::CurrentWindows();
    EXPECT_TRUE(current >= WindowsVista());
    // The stricter of the two bounds: 6.3 ranks above Vista's 6.0, so a value that passes here
    // passes the first check as well.
    EXPECT_TRUE(current >= MakeWindowsVersion(6, 3, false, false, WindowsProduct::Unspecified));
}

TEST(OperatingSystemVersionWindowsTest, ProductDetectionTable)
{
    struct Case
    {
        const char* name;
        std::uint32_t major;
        std::uint32_t minor;
        std::uint8_t type;
        // An empty optional means that the value could not be read, which is not the same as an
        // empty text: the former gives Unspecified on a workstation, the latter raises an error.
        boost::optional<std::wstring> build;
        boost::optional<std::wstring> productName;
        WindowsProduct expected;
    };
    const boost::none_t absent = boost::none;
    const std::wstring pro = L"Windows 10 Pro";
    // Versions other than 10.0 give Unspecified whatever else is passed. On a workstation the
    // build decides: 10240 and 21999 give Windows10, 22000 gives Windows11. A build as low as 9999
    // falls through to the year in the product name, so a server name then yields Server2019. In
    // the row with blanks and a sign, reading stops at the dot and leaves 22000.
    const std::vector<Case> cases = {
        {"Windows 10", 10, 0, Workstation, std::wstring(L"19045"), pro, WindowsProduct::Windows10},
        {"first Windows 10 build", 10, 0, Workstation, std::wstring(L"10240"), pro, WindowsProduct::Windows10},
        {"last Windows 10 build", 10, 0, Workstation, std::wstring(L"21999"), pro, WindowsProduct::Windows10},
        {"Windows 11", 10, 0, Workstation, std::wstring(L"22621"), pro, WindowsProduct::Windows11},
        {"first Windows 11 build", 10, 0, Workstation, std::wstring(L"22000"), pro, WindowsProduct::Windows11},
        {"build text with blanks and sign", 10, 0, Workstation, std::wstring(L"  +22000.1"), pro, WindowsProduct::Windows11},
        {"old workstation build", 10, 0, Workstation, std::wstring(L"9999"), pro, WindowsProduct::Unspecified},
        {"old build, server name", 10, 0, Workstation, std::wstring(L"9999"), std::wstring(L"Server 2019"),
         WindowsProduct::Server2019},
        {"unreadable build", 10, 0, Workstation, absent, std::wstring(L"Server 2019"), WindowsProduct::Unspecified},
        {"key not opened", 10, 0, Server, absent, absent, WindowsProduct::Unspecified},
        {"Server 2016", 10, 0, Server, absent, std::wstring(L"Windows Server 2016 Datacenter"), WindowsProduct::Server2016},
        {"Server 2019", 10, 0, Server, absent, std::wstring(L"Windows Server 2019 Standard"), WindowsProduct::Server2019},
        {"Server 2022", 10, 0, Server, absent, std::wstring(L"Windows Server 2022 Standard"), WindowsProduct::Server2022},
        {"2016 before 2019", 10, 0, Server, absent, std::wstring(L"Server 2019 upgraded from 2016"), WindowsProduct::Server2016},
        {"2019 before 2022", 10, 0, Server, absent, std::wstring(L"2022 / 2019"), WindowsProduct::Server2019},
        {"server without year", 10, 0, Server, std::wstring(L"20348"), std::wstring(L"Windows Server"), WindowsProduct::Unspecified},
        {"server build ignored", 10, 0, Server, std::wstring(L"not a number"), std::wstring(L"Server 2022"), WindowsProduct::Server2022},
        {"domain controller", 10, 0, DomainController, std::wstring(L"20348"), std::wstring(L"Server 2022"),
         WindowsProduct::Unspecified},
        {"unknown product type", 10, 0, 0, std::wstring(L"19045"), pro, WindowsProduct::Unspecified},
        {"version 6.3", 6, 3, Workstation, std::wstring(L"19045"), pro, WindowsProduct::Unspecified},
        {"version 10.1", 10, 1, Server, std::wstring(L"19045"), std::wstring(L"Server 2016"), WindowsProduct::Unspecified},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For a server only the name counts. It is searched for 2016, 2019 and 2022 in that order,
        // wherever they stand in the text, and the build is not parsed, so even "not a number"
        // raises no error. A domain controller has a product type of its own and gets Unspecified.
        EXPECT_EQ(c.expected, DetectWindowsProduct(c.major, c.minor, c.type, c.build, c.productName));
    }
}

TEST(OperatingSystemVersionWindowsTest, BadBuildNumbersRaiseStandardErrors)
{
    struct Case
    {
        std::wstring build;
        bool outOfRange;
    };
    // Eleven digits exceed the 32-bit int limit of 2147483647 in either direction and count as out
    // of range. A text with no number at its start, even after skipping the blank in " x1", is an
    // invalid argument.
    for (const Case& c : {Case{L"", false}, Case{L"abc", false}, Case{L" x1", false}, Case{L"99999999999", true},
                          Case{L"-99999999999", true}})
    {
        // The texts are plain ASCII, so copying each wide character into a char loses nothing.
        SCOPED_TRACE(std::string(c.build.begin(), c.build.end()));
        try
        {
            DetectWindowsProduct(10, 0, Workstation, c.build, std::wstring(L"Windows 10"));
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_TRUE(c.outOfRange);
            // The C++ standard does not fix the message of std::stoi, so the exact wording
            // expected here and below has to hold with whichever library is used.
            EXPECT_STREQ("stoi argument out of range", error.what());
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_FALSE(c.outOfRange);
            EXPECT_STREQ("invalid stoi argument", error.what());
        }
    }
}
