/*
 * Creates the settings with their defaults on first use, then returns that same object.
 */
#include "Logging/LoggingSettings.h"

namespace Torvex { namespace Logging {

LoggingSettings& LoggingSettings::Current()
{
    static LoggingSettings settings;
    return settings;
}

}} // namespace Torvex::Logging
