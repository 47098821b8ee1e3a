#pragma once

#include "Logging/LogProducerFactoryCreator.h"
#include "Core/Singleton.h"

#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Logging {

class ILogProducer;

// Makes log producers. Obtaining it for the first time stores the process's logging settings.
class LogProducerFactory
    : public Core::Singleton<LogProducerFactory, LogProducerFactoryCreator, Core::LifetimePolicyAtExit<LogProducerFactory>>
{
public:
    ~LogProducerFactory() override = default;

    // A new producer; it sets itself up from the settings at its first level test.
    virtual boost::shared_ptr<ILogProducer> CreateProducer() = 0;

protected:
    LogProducerFactory() = default;
};

}} // namespace Torvex::Logging
