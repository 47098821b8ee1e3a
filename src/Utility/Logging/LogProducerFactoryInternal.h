/*
 * Lets code that holds a LogProducerFactory obtain shared ILogProducer pointers without naming the
 * concrete producer class.
 */
#pragma once

#include "Utility/Logging/LogProducerFactory.h"

namespace Torvex { namespace Utility {

// Makes LogProducerInternal producers.
class LogProducerFactoryInternal : public LogProducerFactory
{
public:
    LogProducerFactoryInternal() = default;

    boost::shared_ptr<ILogProducer> CreateProducer() override;
};

}} // namespace Torvex::Utility
