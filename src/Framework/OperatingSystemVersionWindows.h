#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Torvex { namespace Framework {

// The generation among the Windows systems that all report version 10.0.
enum class WindowsProduct : std::int32_t
{
    Unspecified = 0,
    Windows10 = 1,
    Server2016 = 2,
    Server2019 = 3,
    Server2022 = 4,
    Windows11 = 5
};

// A comparable operating-system version in the terms of the Windows version queries. It owns
// one heap record; copies copy the record.
class OperatingSystemVersionWindows
{
public:
    // Values of Record::productType.
    static constexpr std::uint8_t ProductTypeWorkstation = 1;
    static constexpr std::uint8_t ProductTypeDomainController = 2;
    static constexpr std::uint8_t ProductTypeServer = 3;
    // Value of Record::platformId for the NT family.
    static constexpr std::uint32_t PlatformWin32Nt = 2;

    struct Record
    {
        std::uint32_t majorVersion = 0;
        std::uint32_t minorVersion = 0;
        std::uint32_t buildNumber = 0;
        std::uint32_t platformId = 0;
        std::uint16_t servicePackMajor = 0;
        std::uint16_t servicePackMinor = 0;
        std::uint8_t productType = 0;
        std::int32_t starter = 0;
        std::int32_t tabletPc = 0;
        std::int32_t serverR2 = 0;
        std::int32_t mediaCenter = 0;
        WindowsProduct product = WindowsProduct::Unspecified;
    };

    explicit OperatingSystemVersionWindows(const Record& record);
    OperatingSystemVersionWindows(const OperatingSystemVersionWindows& other);
    OperatingSystemVersionWindows& operator=(const OperatingSystemVersionWindows& other);
    ~OperatingSystemVersionWindows();

    const Record& GetRecord() const { return *record_; }

private:
    std::unique_ptr<Record> record_;
};

// A value for comparisons: the given numbers on the NT platform, a workstation unless `isServer`.
OperatingSystemVersionWindows MakeWindowsVersion(unsigned major, unsigned minor, bool isServer, bool isServerR2,
                                                 WindowsProduct product);

// Version 6.0, workstation.
OperatingSystemVersionWindows WindowsVista();

// Ordered by major, minor, the R2 mark on 5.2, the product generation, then the service pack;
// the build number and the other fields play no part.
bool operator<(const OperatingSystemVersionWindows& left, const OperatingSystemVersionWindows& right);
bool operator>=(const OperatingSystemVersionWindows& left, const OperatingSystemVersionWindows& right);

// Tells the generations reporting 10.0 apart from what the system's registry holds:
// "CurrentBuildNumber" and "ProductName" of the CurrentVersion key, each absent when it could
// not be read (both absent when the key itself could not be opened). A build text without
// leading digits throws std::invalid_argument ("invalid stoi argument"), one outside the int
// range std::out_of_range ("stoi argument out of range").
WindowsProduct DetectWindowsProduct(std::uint32_t major, std::uint32_t minor, std::uint8_t productType,
                                    const boost::optional<std::wstring>& buildNumber,
                                    const boost::optional<std::wstring>& productName);

}} // namespace Torvex::Framework
