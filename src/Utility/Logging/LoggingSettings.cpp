/*
 * Holds the one shared settings object, constructed on the first call to Current.
 */
#include "Utility/Logging/LoggingSettings.h"

namespace Torvex { namespace Utility {

LoggingSettings& LoggingSettings::Current()
{
    static LoggingSettings settings;
    return settings;
}

}} // namespace Torvex::Utility
