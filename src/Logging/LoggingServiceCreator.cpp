/*
 * Allocates a new LoggingServiceClient on each call and returns it as LoggingService.
 */
#include "Logging/LoggingServiceCreator.h"

#include "Logging/LoggingServiceClient.h"

namespace Torvex { namespace Logging {

LoggingService* LoggingServiceCreator::Create()
{
    return new LoggingServiceClient();
}

}} // namespace Torvex::Logging
