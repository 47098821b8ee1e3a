/*
 * Creates a new LogProducerInternal on each call, so callers do not share a producer through this
 * factory.
 */
#include "Utility/Logging/LogProducerFactoryInternal.h"

#include "Utility/Logging/LogProducerInternal.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Utility {

boost::shared_ptr<ILogProducer> LogProducerFactoryInternal::CreateProducer()
{
    return boost::make_shared<LogProducerInternal>();
}

}} // namespace Torvex::Utility
