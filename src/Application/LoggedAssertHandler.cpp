/*
 * Wraps a failed assertion in an XAssertion, logs it when Error is enabled, and aborts.
 */
#include "Application/LoggedAssertHandler.h"

#include "Application/XAssertion.h"
#include "Logging/Logger.h"

#include <cstdlib>

namespace Torvex { namespace Application {

void LoggedAssertHandler(const Core::ThrowLocation& location, const char* expression, const char* message)
{
    // Whatever goes wrong while reporting, the process still ends here.
    try
    {
        const XAssertion assertion(location, expression, message);
        Logging::Logger& logger = Logging::Logger::Instance();
        if (logger.IsEnabled(Logging::LogLevel::Error))
        {
            logger.Log(Logging::LogLevel::Error, assertion, "[LoggedAssertHandler] Assertion failed:");
        }
    }
    catch (...)
    {
    }
    // Reached after logging, with Error disabled, and after a swallowed exception alike; the
    // function is declared [[noreturn]], so no path may return to the caller.
    std::abort();
}

}} // namespace Torvex::Application
