#include "Logging/LogLinePrefix.h"
#include "Logging/LogLinePrefixPlatform.h"

#include <stdexcept>

#include <windows.h>

namespace Torvex { namespace Logging {

namespace Platform {

bool WatchForkedChildren(void (*)())
{
    // Windows has no fork: a thread keeps its id for the life of the process.
    return false;
}

} // namespace Platform

long GetLocalOffsetSeconds(std::time_t utcSeconds)
{
    // The same calendar time read as local and as UTC: their difference is the offset in force
    // at that time, daylight saving included.
    std::tm local{};
    std::tm utc{};
    if (localtime_s(&local, &utcSeconds) != 0 || gmtime_s(&utc, &utcSeconds) != 0)
        throw std::runtime_error("could not convert calendar time to local time");
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    const std::time_t localAsUtc = _mkgmtime(&local);
    const std::time_t utcAsUtc = _mkgmtime(&utc);
    if (localAsUtc == static_cast<std::time_t>(-1) || utcAsUtc == static_cast<std::time_t>(-1))
        throw std::runtime_error("could not convert calendar time to local time");
    return static_cast<long>(localAsUtc - utcAsUtc);
}

std::uint64_t GetCurrentThreadNumber()
{
    return ::GetCurrentThreadId();
}

}} // namespace Torvex::Logging
