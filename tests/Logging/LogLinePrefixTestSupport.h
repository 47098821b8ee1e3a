#pragma once

#include <cstdint>
#include <vector>

namespace LogLinePrefixTestSupport {

// The process's id and the calling thread's id as the system itself reports them.
std::uint64_t SystemProcessId();
std::uint64_t SystemThreadId();

// Makes the C library read TZ again.
void ReloadTimeZone();

// A TZ value in the C library's own syntax and the offset it gives on 15 January (winter) or
// 15 July (summer) 2021 at noon UTC.
struct TimeZoneCase
{
    const char* zone;
    bool summer;
    long expected;
};
std::vector<TimeZoneCase> TimeZoneCases();

} // namespace LogLinePrefixTestSupport
