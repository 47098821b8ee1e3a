#include "Core/TimeFormatting.h"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <array>
#include <cstdio>
#include <ctime>

namespace Torvex { namespace Core {

namespace {

constexpr std::size_t OutputCapacity = 255;

std::string Microseconds(const boost::posix_time::ptime& time)
{
    const long long fraction = time.time_of_day().total_microseconds() % 1000000;
    std::array<char, 24> text{};
    const int length = std::snprintf(text.data(), text.size(), "%06lld", fraction);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// Every "%f" becomes `fraction`; inserted text is not scanned again. "%%" is copied as it is,
// so that a literal percent sign followed by "f" keeps its meaning for strftime.
std::string ReplaceFraction(const std::string& format, const std::string& fraction)
{
    std::string result;
    result.reserve(format.size() + fraction.size());
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == '%' && i + 1 < format.size())
        {
            if (format[i + 1] == 'f')
            {
                result += fraction;
                ++i;
                continue;
            }
            if (format[i + 1] == '%')
            {
                result += "%%";
                ++i;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}

} // namespace

std::string FormatTime(const boost::posix_time::ptime& time, const std::string& format)
{
    // Converted first: a special value throws before anything else is derived from it.
    const std::tm broken = boost::posix_time::to_tm(time);
    const std::string pattern = ReplaceFraction(format, Microseconds(time));

    std::array<char, OutputCapacity> output{};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t length = std::strftime(output.data(), output.size(), pattern.c_str(), &broken);
#pragma GCC diagnostic pop
    return std::string(output.data(), length);
}

std::string FormatTimeIso8601(const boost::posix_time::ptime& time)
{
    return FormatTime(time, "%Y-%m-%dT%H:%M:%S.%fZ");
}

}} // namespace Torvex::Core
