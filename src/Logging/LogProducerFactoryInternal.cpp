/*
 * Hands out a new, unconfigured producer per call; set-up waits for its first level test.
 */
#include "Logging/LogProducerFactoryInternal.h"

#include "Logging/LogProducerInternal.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Logging {

boost::shared_ptr<ILogProducer> LogProducerFactoryInternal::CreateProducer()
{
    return boost::make_shared<LogProducerInternal>();
}

}} // namespace Torvex::Logging
