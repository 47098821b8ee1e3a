#pragma once

#include "Framework/OperatingSystemVersionWindows.h"

#include <boost/optional.hpp>

#include <string>

namespace Torvex { namespace Framework {

// The version of the running Windows system, with its generation among those reporting 10.0.
class OperatingSystemVersionFactoryWindows
{
public:
    // GetVersionExW (the manifest declares Windows 10, so the true version), GetNativeSystemInfo,
    // the four system metrics and the generation from the CurrentVersion key. Throws
    // RuntimeException with the system error code when GetVersionExW fails.
    static OperatingSystemVersionWindows CurrentWindows();

    // A string value below HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion;
    // absent when it cannot be read.
    static boost::optional<std::wstring> ReadCurrentVersionValue(const wchar_t* name);
};

}} // namespace Torvex::Framework
