#pragma once

#include "Logging/LoggingServiceCreator.h"
#include "Core/Singleton.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

namespace Torvex { namespace Logging {

// Holds the process-wide logging settings that log producers read when they set themselves up.
class LoggingService
    : public Core::Singleton<LoggingService, LoggingServiceCreator, Core::LifetimePolicyAtExit<LoggingService>>
{
public:
    ~LoggingService() override = default;

    // Reserved for other implementations of the service; nothing calls it.
    virtual void Start() = 0;

    // Stores every argument as the process's settings. An absent maxFileSize removes the limit;
    // the caller's optional is left empty afterwards.
    virtual void Configure(int activation, int maxLevel, const std::wstring& logFolder,
                           const std::wstring& applicationName, boost::optional<std::uint64_t>&& maxFileSize,
                           int maxFiles, int maxAgeDays, bool compress) = 0;

    // Reserved for other implementations of the service; nothing calls it.
    virtual void Stop() = 0;

protected:
    LoggingService() = default;
};

}} // namespace Torvex::Logging
