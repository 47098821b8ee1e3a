/*
 * Copies the arguments of Configure into the process-wide LoggingSettings record; starting and
 * stopping need no work here.
 */
#include "Logging/LoggingServiceClient.h"

#include "Logging/LoggingSettings.h"

namespace Torvex { namespace Logging {

void LoggingServiceClient::Start() {}

void LoggingServiceClient::Configure(int activation, int maxLevel, const std::wstring& logFolder,
                                     const std::wstring& applicationName,
                                     boost::optional<std::uint64_t>&& maxFileSize, int maxFiles, int maxAgeDays,
                                     bool compress)
{
    LoggingSettings& settings = LoggingSettings::Current();
    settings.activation = activation;
    settings.maxLevel = maxLevel;
    settings.logFolder = logFolder;
    settings.applicationName = applicationName;
    // An empty optional overwrites the stored limit too, which turns the limit off.
    settings.maxFileSize = maxFileSize;
    // Assigning from the named parameter copies it, so the caller's optional must be emptied
    // explicitly.
    maxFileSize = boost::none;
    settings.maxFiles = maxFiles;
    settings.maxAgeDays = maxAgeDays;
    settings.compress = compress;
}

void LoggingServiceClient::Stop() {}

}} // namespace Torvex::Logging
