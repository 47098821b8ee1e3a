/*
 * Makes LoggingServiceClient the class behind LoggingService; each call allocates a new object.
 */
#include "Utility/Logging/LoggingServiceCreator.h"

#include "Utility/Logging/LoggingServiceClient.h"

namespace Torvex { namespace Utility {

LoggingService* LoggingServiceCreator::Create()
{
    return new LoggingServiceClient();
}

}} // namespace Torvex::Utility
