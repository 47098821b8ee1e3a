#pragma once

#include "Framework/OperatingSystemVersionWindows.h"

namespace Torvex { namespace Framework {

// The operating-system version on Linux, where there is no Windows generation to detect.
class OperatingSystemVersionFactoryPosix
{
public:
    // A value that compares as at least every version the framework tests for (WindowsVista()
    // and later), since Linux offers what those tests guard: version 10.0, no generation.
    static OperatingSystemVersionWindows CurrentWindows();
};

}} // namespace Torvex::Framework
