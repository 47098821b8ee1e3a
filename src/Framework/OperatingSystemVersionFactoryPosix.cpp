/*
 * Supplies a fixed 10.0 workstation version, so version comparisons work without querying the
 * system.
 */
#include "Framework/OperatingSystemVersionFactoryPosix.h"

namespace Torvex { namespace Framework {

OperatingSystemVersionWindows OperatingSystemVersionFactoryPosix::CurrentWindows()
{
    return MakeWindowsVersion(10, 0, false, false, WindowsProduct::Unspecified);
}

}} // namespace Torvex::Framework
