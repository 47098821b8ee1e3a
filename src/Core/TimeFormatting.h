#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

namespace Torvex { namespace Core {

// strftime(3) text of `time`, where "%f" also stands for the six-digit microseconds of the
// second ("%%" stays a literal percent sign). An output longer than 254 characters gives an empty
// string. A special value (not-a-date-time, infinity) throws std::out_of_range.
std::string FormatTime(const boost::posix_time::ptime& time, const std::string& format);

// "2024-03-05T07:08:09.012345Z"; the caller passes a UTC time, the "Z" is always written.
std::string FormatTimeIso8601(const boost::posix_time::ptime& time);

}} // namespace Torvex::Core
