/*
 * Takes process and thread ids straight from the system and pairs TZ strings with the offsets they
 * must give.
 */
#include "Logging/LogLinePrefixTestSupport.h"

#include <unistd.h>

#include <ctime>

namespace LogLinePrefixTestSupport {

std::uint64_t SystemProcessId()
{
    return static_cast<std::uint64_t>(getpid());
}

std::uint64_t SystemThreadId()
{
    return static_cast<std::uint64_t>(gettid());
}

void ReloadTimeZone()
{
    tzset();
}

// POSIX zones, with daylight saving rules of their own.
std::vector<TimeZoneCase> TimeZoneCases()
{
    // TZ counts hours west of UTC while the expected seconds count east, so IST-5:30 gives 5 *
    // 3600 + 1800 = 19800.
    return {
        {"UTC0", false, 0},
        {"EST5", false, -5 * 3600},
        {"IST-5:30", false, 5 * 3600 + 1800},
        {"NST3:30", false, -(3 * 3600 + 1800)},
        {"LINT-14", false, 14 * 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", false, 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true, 7200},
    };
}

} // namespace LogLinePrefixTestSupport
