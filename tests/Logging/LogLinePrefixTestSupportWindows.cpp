#include "Logging/LogLinePrefixTestSupport.h"

#include <ctime>

#include <windows.h>

namespace LogLinePrefixTestSupport {

std::uint64_t SystemProcessId()
{
    return ::GetCurrentProcessId();
}

std::uint64_t SystemThreadId()
{
    return ::GetCurrentThreadId();
}

void ReloadTimeZone()
{
    _tzset();
}

// The C run-time's TZ syntax: a three-letter name and the hours west of UTC with optional minutes.
// Fixed offsets only: with a summer name the run-time switches by rules of its own (the United
// States' on Windows, the machine's zone under Wine), which the zone cannot state.
std::vector<TimeZoneCase> TimeZoneCases()
{
    return {
        {"UTC0", false, 0},
        {"EST5", false, -5 * 3600},
        {"IST-5:30", false, 5 * 3600 + 1800},
        {"NST3:30", false, -(3 * 3600 + 1800)},
        {"LIN-14", false, 14 * 3600},
        {"CET-1", true, 3600},
    };
}

} // namespace LogLinePrefixTestSupport
