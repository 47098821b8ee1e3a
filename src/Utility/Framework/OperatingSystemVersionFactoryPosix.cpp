/*
 * Reports a fixed Windows version, 10.0 with an unspecified product, without asking the system.
 */
#include "Utility/Framework/OperatingSystemVersionFactoryPosix.h"

namespace Torvex { namespace Utility {

OperatingSystemVersionWindows OperatingSystemVersionFactoryPosix::CurrentWindows()
{
    return MakeWindowsVersion(10, 0, false, false, WindowsProduct::Unspecified);
}

}} // namespace Torvex::Utility
