#pragma once

namespace Torvex { namespace Utility {

class LoggingService;

// Makes the process's logging service.
struct LoggingServiceCreator
{
    static LoggingService* Create();
};

}} // namespace Torvex::Utility
