#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

namespace Torvex { namespace Logging {

// The process-wide logging settings: written by LoggingService::Configure, read by each log
// producer when it sets itself up.
struct LoggingSettings
{
    // When a producer may create its writer: 0 never, 1 only while testing the Fatal level,
    // 2 at the first level test of any level.
    int activation = 0;
    // The most verbose level written (a LogLevel value).
    int maxLevel = 2;
    std::wstring logFolder;
    // The first part of every log file name.
    std::wstring applicationName;
    // Byte limit of one log file; none means no limit.
    boost::optional<std::uint64_t> maxFileSize = std::uint64_t{5242880};
    // Number of newest files kept.
    int maxFiles = 30;
    // Files older than this many whole days are deleted (except the newest).
    int maxAgeDays = 30;
    // Whether finished files are packed into zip archives.
    bool compress = true;

    // The one record of the process.
    static LoggingSettings& Current();
};

}} // namespace Torvex::Logging
