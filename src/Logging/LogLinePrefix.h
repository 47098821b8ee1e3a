#pragma once

#include "Logging/LogLevel.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <ctime>
#include <string>

namespace Torvex { namespace Logging {

// The prefix that starts every log entry, for example
// "[I 2021-03-04T05:06:07.123456Z +01:00  4321 1a2c] ": level letter, UTC time with microseconds,
// the local zone's offset from UTC at that instant, process id in 5 columns and the thread id in
// hexadecimal in 4 columns (wider numbers take more room).

// The prefix for the current instant, process and thread. The date, offset, process and thread
// parts are kept per thread and rebuilt when the second changes.
std::string MakeLinePrefix(LogLevel level);
std::wstring MakeWideLinePrefix(LogLevel level);
void AppendLinePrefix(std::string& output, LogLevel level);
void AppendLinePrefix(std::wstring& output, LogLevel level);

// The prefix for given values; a missing thread id is written as "{Not-any-thread}".
std::string FormatLinePrefix(LogLevel level, const boost::posix_time::ptime& utcTime, long offsetSeconds,
                             std::uint64_t processId, const boost::optional<std::uint64_t>& threadId);

// Local time minus UTC at the given instant, in seconds. Throws std::runtime_error when the C
// library cannot convert the time.
long GetLocalOffsetSeconds(std::time_t utcSeconds);

// The kernel's id of the calling thread.
std::uint64_t GetCurrentThreadNumber();

}} // namespace Torvex::Logging
