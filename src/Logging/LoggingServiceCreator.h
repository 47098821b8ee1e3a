#pragma once

namespace Torvex { namespace Logging {

class LoggingService;

// Makes the process's logging service.
struct LoggingServiceCreator
{
    static LoggingService* Create();
};

}} // namespace Torvex::Logging
