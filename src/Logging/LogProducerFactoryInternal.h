/*
 * Declares the concrete factory that LogProducerFactoryCreator builds; callers reach it through
 * the LogProducerFactory interface.
 */
#pragma once

#include "Logging/LogProducerFactory.h"

namespace Torvex { namespace Logging {

// Makes LogProducerInternal producers.
class LogProducerFactoryInternal : public LogProducerFactory
{
public:
    LogProducerFactoryInternal() = default;

    boost::shared_ptr<ILogProducer> CreateProducer() override;
};

}} // namespace Torvex::Logging
