/*
 * Holds a Windows version as a value, orders such values and works out which generation a 10.0
 * system belongs to. A version is made from a filled record, either by a caller or by
 * MakeWindowsVersion, and the comparison operators read both records field by field.
 * DetectWindowsProduct is separate from that: it takes plain numbers and texts, and its result
 * goes into the record's `product` before the version is built.
 */
#include "Framework/OperatingSystemVersionWindows.h"

#include <stdexcept>

namespace Torvex { namespace Framework {

OperatingSystemVersionWindows::OperatingSystemVersionWindows(const Record& record)
    : record_(std::make_unique<Record>(record))
{
}

// Declaring the copy operations leaves the class without moves, so a moved-from version is copied
// and `record_` stays non-null for GetRecord.
OperatingSystemVersionWindows::OperatingSystemVersionWindows(const OperatingSystemVersionWindows& other)
    : record_(std::make_unique<Record>(*other.record_))
{
}

OperatingSystemVersionWindows& OperatingSystemVersionWindows::operator=(const OperatingSystemVersionWindows& other)
{
    if (this != &other)
    {
        // The new record is allocated before the old one is released, so a failed allocation
        // leaves this version unchanged.
        record_ = std::make_unique<Record>(*other.record_);
    }
    return *this;
}

OperatingSystemVersionWindows::~OperatingSystemVersionWindows() = default;

OperatingSystemVersionWindows MakeWindowsVersion(unsigned major, unsigned minor, bool isServer, bool isServerR2,
                                                 WindowsProduct product)
{
    // Build number and service packs keep their zeros, so the result sorts no later than a real
    // system with the same numbers, R2 mark and product.
    OperatingSystemVersionWindows::Record record;
    record.majorVersion = major;
    record.minorVersion = minor;
    record.platformId = OperatingSystemVersionWindows::PlatformWin32Nt;
    record.productType = isServer ? OperatingSystemVersionWindows::ProductTypeServer
                                  : OperatingSystemVersionWindows::ProductTypeWorkstation;
    record.serverR2 = isServerR2 ? 1 : 0;
    record.product = product;
    return OperatingSystemVersionWindows(record);
}

OperatingSystemVersionWindows WindowsVista()
{
    return MakeWindowsVersion(6, 0, false, false, WindowsProduct::Unspecified);
}

bool operator<(const OperatingSystemVersionWindows& left, const OperatingSystemVersionWindows& right)
{
    const OperatingSystemVersionWindows::Record& a = left.GetRecord();
    const OperatingSystemVersionWindows::Record& b = right.GetRecord();
    // The first difference decides: 6.1 comes before 10.0 because 6 < 10, whatever the minor
    // numbers are.
    if (a.majorVersion != b.majorVersion)
    {
        return a.majorVersion < b.majorVersion;
    }
    if (a.minorVersion != b.minorVersion)
    {
        return a.minorVersion < b.minorVersion;
    }
    // Server 2003 R2 reports the same 5.2 as Server 2003; only the metric tells them apart.
    const bool aR2 = a.serverR2 != 0;
    const bool bR2 = b.serverR2 != 0;
    // Reached with equal version numbers, so checking one side for 5.2 is enough. The side without
    // the mark is the smaller.
    if (a.majorVersion == 5 && a.minorVersion == 2 && aR2 != bR2)
    {
        return !aR2;
    }
    if (a.product != b.product)
    {
        // The enumerators' numbers are the order: Unspecified (0) comes first, Windows11 (5) last.
        // Renumbering them changes comparisons.
        return static_cast<std::int32_t>(a.product) < static_cast<std::int32_t>(b.product);
    }
    return a.servicePackMajor < b.servicePackMajor;
}

bool operator>=(const OperatingSystemVersionWindows& left, const OperatingSystemVersionWindows& right)
{
    // Versions that differ only in build number are not less than each other, so this is true both
    // ways.
    return !(left < right);
}

namespace {

// std::stoi's rules (leading blanks and a sign, digits up to the first other character) with
// the error texts the version detection reports.
int ParseBuildNumber(const std::wstring& text)
{
    // The library's own exception texts vary, so each type is thrown again with a fixed one.
    try
    {
        return std::stoi(text);
    }
    catch (const std::invalid_argument&)
    {
        throw std::invalid_argument("invalid stoi argument");
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range("stoi argument out of range");
    }
}

} // namespace

WindowsProduct DetectWindowsProduct(std::uint32_t major, std::uint32_t minor, std::uint8_t productType,
                                    const boost::optional<std::wstring>& buildNumber,
                                    const boost::optional<std::wstring>& productName)
{
    // Comes before any parsing, so a malformed build text cannot throw for another version.
    if (major != 10 || minor != 0)
    {
        return WindowsProduct::Unspecified;
    }
    if (productType == OperatingSystemVersionWindows::ProductTypeWorkstation)
    {
        // An unreadable build number leaves the registry error set, which ends the detection.
        if (!buildNumber)
        {
            return WindowsProduct::Unspecified;
        }
        const int build = ParseBuildNumber(*buildNumber);
        // The higher bound must be tested first, since 22631 passes both. 19045 fails this one and
        // gives Windows10; a build below 10240 goes on to the product name.
        if (build >= 22000)
        {
            return WindowsProduct::Windows11;
        }
        if (build >= 10240)
        {
            return WindowsProduct::Windows10;
        }
    }
    else if (productType != OperatingSystemVersionWindows::ProductTypeServer)
    {
        return WindowsProduct::Unspecified;
    }
    if (!productName)
    {
        return WindowsProduct::Unspecified;
    }
    // The year may stand anywhere in the name: "Windows Server 2019 Standard" fails this test and
    // matches the next.
    if (productName->find(L"2016") != std::wstring::npos)
    {
        return WindowsProduct::Server2016;
    }
    if (productName->find(L"2019") != std::wstring::npos)
    {
        return WindowsProduct::Server2019;
    }
    if (productName->find(L"2022") != std::wstring::npos)
    {
        return WindowsProduct::Server2022;
    }
    return WindowsProduct::Unspecified;
}

}} // namespace Torvex::Framework
