/*
 * Declares the LoggingService implementation that keeps no state of its own and works on the
 * shared settings record.
 */
#pragma once

#include "Logging/LoggingService.h"

namespace Torvex { namespace Logging {

// The in-process logging service: Configure writes LoggingSettings::Current().
class LoggingServiceClient : public LoggingService
{
public:
    // Public, unlike the base's constructor, so that LoggingServiceCreator can create the object.
    LoggingServiceClient() = default;

    void Start() override;
    void Configure(int activation, int maxLevel, const std::wstring& logFolder, const std::wstring& applicationName,
                   boost::optional<std::uint64_t>&& maxFileSize, int maxFiles, int maxAgeDays,
                   bool compress) override;
    void Stop() override;
};

}} // namespace Torvex::Logging
