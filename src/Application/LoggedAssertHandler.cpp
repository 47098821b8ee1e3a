#include "Application/LoggedAssertHandler.h"

#include "Application/XAssertion.h"
#include "Utility/Logging/Logger.h"

#include <cstdlib>

namespace Torvex { namespace Utility {

void LoggedAssertHandler(const Core::ThrowLocation& location, const char* expression, const char* message)
{
    // Whatever goes wrong while reporting, the process still ends here.
    try
    {
        const XAssertion assertion(location, expression, message);
        Logger& logger = Logger::Instance();
        if (logger.IsEnabled(LogLevel::Error))
        {
            logger.Log(LogLevel::Error, assertion, "[LoggedAssertHandler] Assertion failed:");
        }
    }
    catch (...)
    {
    }
    std::abort();
}

}} // namespace Torvex::Utility
