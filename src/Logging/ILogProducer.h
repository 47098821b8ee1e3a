#pragma once

#include "Logging/LogLevel.h"

#include <boost/noncopyable.hpp>

#include <string>

namespace Torvex { namespace Logging {

// Receives finished entries from the logger (prefix, namespace, message, exception description,
// no line end) and decides whether and where they are written.
class ILogProducer : private boost::noncopyable
{
public:
    virtual ~ILogProducer() = default;

    // Whether entries of this level are written; the first test may set up logging.
    virtual bool IsEnabled(LogLevel level) = 0;

    virtual void Log(LogLevel level, const std::string& entry) = 0;
    // Written as UTF-8.
    virtual void Log(LogLevel level, const std::wstring& entry) = 0;
};

}} // namespace Torvex::Logging
