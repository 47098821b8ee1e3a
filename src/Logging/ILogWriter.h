#pragma once

#include <boost/noncopyable.hpp>

#include <string>

namespace Torvex { namespace Logging {

// Stores finished log entries.
class ILogWriter : private boost::noncopyable
{
public:
    virtual ~ILogWriter() = default;

    // Appends one entry and a line end; the entry is stored when the call returns.
    virtual void Write(const std::string& entry) = 0;
};

}} // namespace Torvex::Logging
