/*
 * Returns a newly allocated LoggingServiceClient on each call, typed as the general
 * LoggingService.
 */
#include "Utility/LoggingServiceCreator.h"

#include "Utility/LoggingServiceClient.h"

namespace Torvex { namespace Utility {

LoggingService* LoggingServiceCreator::Create()
{
    return new LoggingServiceClient();
}

}} // namespace Torvex::Utility
