/*
 * Builds the version record of the running Windows system from the version call, the registry and
 * the system metrics. Version numbers are read first, because they decide whether the registry is
 * consulted. The registry texts then go to DetectWindowsProduct, which picks the generation.
 */
#include "Framework/OperatingSystemVersionFactoryWindows.h"

#include "Core/LastErrorCodeWindows.h"
#include "Core/RuntimeException.h"

#include <boost/system/error_code.hpp>

#include <windows.h>

namespace Torvex { namespace Framework {

namespace {

const wchar_t* const CurrentVersionKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion";

} // namespace

boost::optional<std::wstring> OperatingSystemVersionFactoryWindows::ReadCurrentVersionValue(const wchar_t* name)
{
    // Counts bytes, not characters. The first call only asks for the size; less than one wide
    // character could not even hold the terminator.
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, CurrentVersionKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
    {
        return boost::none;
    }
    std::wstring text(size / sizeof(wchar_t), L'\0');
    // Fails as well when the value has grown since the size was asked, and the value then counts
    // as absent.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, CurrentVersionKey, name, RRF_RT_REG_SZ, nullptr, &text[0], &size) !=
        ERROR_SUCCESS)
    {
        return boost::none;
    }
    // The size counts the terminator the system wrote.
    text.resize(size / sizeof(wchar_t));
    // Left in, a terminator would become part of the string's own length: "19045" would have six
    // characters.
    while (!text.empty() && text.back() == L'\0')
    {
        text.pop_back();
    }
    return text;
}

OperatingSystemVersionWindows OperatingSystemVersionFactoryWindows::CurrentWindows()
{
    OSVERSIONINFOEXW info{};
    // The call reads this size to learn which structure it was given, and fails if it is not set.
    info.dwOSVersionInfoSize = sizeof(info);
    // GetVersionExW is deprecated for programs without a manifest; this one reads the true version.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL read = ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
#pragma GCC diagnostic pop
    if (!read)
    {
        throw Core::RuntimeException(TORVEX_THROW_LOCATION) << Core::TagErrorCode(Core::LastErrorCode());
    }
    SYSTEM_INFO system{};
    ::GetNativeSystemInfo(&system);

    OperatingSystemVersionWindows::Record record;
    record.majorVersion = info.dwMajorVersion;
    record.minorVersion = info.dwMinorVersion;
    record.buildNumber = info.dwBuildNumber;
    record.platformId = info.dwPlatformId;
    record.servicePackMajor = info.wServicePackMajor;
    record.servicePackMinor = info.wServicePackMinor;
    record.productType = info.wProductType;
    // Only a 10.0 system needs the registry.
    boost::optional<std::wstring> buildNumber;
    boost::optional<std::wstring> productName;
    // For other versions both texts stay absent, and the detection answers Unspecified without
    // looking at them.
    if (record.majorVersion == 10 && record.minorVersion == 0)
    {
        buildNumber = ReadCurrentVersionValue(L"CurrentBuildNumber");
        productName = ReadCurrentVersionValue(L"ProductName");
    }
    // Exceptions for a build text that is not a number pass through to the caller.
    record.product = DetectWindowsProduct(record.majorVersion, record.minorVersion, record.productType, buildNumber,
                                          productName);
    // The metrics are kept as returned; for `serverR2`, the ordering looks only at whether it is
    // zero.
    record.starter = ::GetSystemMetrics(SM_STARTER);
    record.tabletPc = ::GetSystemMetrics(SM_TABLETPC);
    record.serverR2 = ::GetSystemMetrics(SM_SERVERR2);
    record.mediaCenter = ::GetSystemMetrics(SM_MEDIACENTER);
    return OperatingSystemVersionWindows(record);
}

}} // namespace Torvex::Framework
