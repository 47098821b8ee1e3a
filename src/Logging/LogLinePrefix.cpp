/*
 * Builds the text that starts a log entry from a head (date and time to the second), six
 * microsecond digits and a tail (offset, process, thread). The functions for the current instant
 * take head and tail from a per-thread cache, so further calls within the same second format only
 * the level and the microseconds. FormatLinePrefix runs the same helpers on given values, without
 * the cache. The Put helpers check no bounds and write no terminating null, so callers supply
 * large enough buffers and track the length.
 */
#include "Logging/LogLinePrefix.h"

#include "Framework/ApplicationInfo.h"
#include "Logging/LogLinePrefixPlatform.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace Torvex { namespace Logging {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

char LevelLetter(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Fatal: return 'F';
    case LogLevel::Error: return 'E';
    case LogLevel::Info: return 'I';
    case LogLevel::Debug: return 'D';
    }
    // Reached by a value outside the enumerators, which a cast can produce; the column keeps its
    // width of one character.
    return '?';
}

// Writes value zero-filled to exactly width digits, right to left.
void PutDigits(char* out, std::uint64_t value, std::size_t width)
{
    // Higher digits that do not fit are dropped: 123 in width 2 gives "23".
    for (std::size_t i = width; i > 0; --i)
    {
        out[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Appends value in the given base, right-aligned in width columns filled with fill.
std::size_t PutNumber(char* out, std::uint64_t value, unsigned base, std::size_t width, char fill)
{
    // Enough for 64 bits in base 10 (20 digits) or 16 (16 digits); base 2 would need 64.
    char digits[24];
    std::size_t count = 0;
    // The body runs at least once, so that zero yields "0" and not an empty number.
    do
    {
        const auto digit = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        value /= base;
    } while (value != 0);
    // The digits were collected lowest first, so they are copied out backwards after the fill.
    // 4321 in width 5 becomes " 4321"; a number wider than the column is written in full, which is
    // why callers must use the returned length.
    std::size_t length = 0;
    for (; length + count < width; ++length)
        out[length] = fill;
    while (count > 0)
        out[length++] = digits[--count];
    return length;
}

// "YYYY-MM-DDTHH:MM:SS." for whole seconds since 1970 (proleptic Gregorian calendar).
std::size_t PutDateTime(char* out, std::int64_t seconds)
{
    std::int64_t days = seconds / SecondsPerDay;
    std::int64_t secondOfDay = seconds % SecondsPerDay;
    // Division truncates toward zero, so times before 1970 need a borrow: second -1 gives day 0
    // and -1, corrected to day -1 and 86399, that is 1969-12-31T23:59:59.
    if (secondOfDay < 0)
    {
        secondOfDay += SecondsPerDay;
        --days;
    }
    // Civil date from a day count, after H. Hinnant's days_from_civil inverse.
    const std::int64_t shifted = days + 719468;
    // An era is 400 years or 146097 days, counted from 1 March of year 0; subtracting 146096 first
    // makes the division round down for negative counts. Day 0 (1970-01-01) gives shifted 719468,
    // era 4 and dayOfEra 135080.
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Years here begin on 1 March, which puts the leap day last. For 1970-01-01, yearOfEra is 369
    // and dayOfYear 306.
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March. Day 306 gives monthIndex 10, hence day 1 and month 1.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next calendar year: 369 + 1600 + 1 = 1970.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    std::size_t length = PutNumber(out, static_cast<std::uint64_t>(year), 10, 4, '0');
    // Later positions count from the end of the year, which takes five columns from 10000 on.
    char* p = out + length;
    p[0] = '-';
    PutDigits(p + 1, static_cast<std::uint64_t>(month), 2);
    p[3] = '-';
    PutDigits(p + 4, static_cast<std::uint64_t>(day), 2);
    p[6] = 'T';
    PutDigits(p + 7, static_cast<std::uint64_t>(secondOfDay / 3600), 2);
    p[9] = ':';
    PutDigits(p + 10, static_cast<std::uint64_t>(secondOfDay / 60 % 60), 2);
    p[12] = ':';
    PutDigits(p + 13, static_cast<std::uint64_t>(secondOfDay % 60), 2);
    p[15] = '.';
    return length + 16;
}

// "Z +01:00  4321 1a2c] ": everything after the microseconds.
std::size_t PutTail(char* out, long offsetSeconds, std::uint64_t processId,
                    const boost::optional<std::uint64_t>& threadId)
{
    std::size_t length = 0;
    out[length++] = 'Z';
    out[length++] = ' ';
    out[length++] = offsetSeconds < 0 ? '-' : '+';
    // The sign is already written, so hours and minutes come from the absolute value: -19800 gives
    // "-05:30". Leftover seconds are not shown.
    const std::uint64_t magnitude =
        static_cast<std::uint64_t>(offsetSeconds < 0 ? -static_cast<std::int64_t>(offsetSeconds) : offsetSeconds);
    length += PutNumber(out + length, magnitude / 3600, 10, 2, '0');
    out[length++] = ':';
    PutDigits(out + length, magnitude / 60 % 60, 2);
    length += 2;
    out[length++] = ' ';
    length += PutNumber(out + length, processId, 10, 5, ' ');
    out[length++] = ' ';
    if (threadId)
    {
        length += PutNumber(out + length, *threadId, 16, 4, ' ');
    }
    else
    {
        static const char noThread[] = "{Not-any-thread}";
        std::memcpy(out + length, noThread, sizeof(noThread) - 1);
        length += sizeof(noThread) - 1;
    }
    out[length++] = ']';
    out[length++] = ' ';
    return length;
}

// Largest prefix: year of up to 20 digits, offset hours of up to 20 digits, two 20-digit numbers.
constexpr std::size_t MaxPrefixLength = 160;

std::size_t PutPrefix(char* out, LogLevel level, const char* head, std::size_t headLength,
                      std::uint32_t microseconds, const char* tail, std::size_t tailLength)
{
    // Three characters precede the head and six digits follow it. With a 20-character head the
    // microseconds start at index 23 and the tail at 29.
    out[0] = '[';
    out[1] = LevelLetter(level);
    out[2] = ' ';
    std::memcpy(out + 3, head, headLength);
    PutDigits(out + 3 + headLength, microseconds, 6);
    std::memcpy(out + 9 + headLength, tail, tailLength);
    return 9 + headLength + tailLength;
}

// Bumped in a forked child, whose only thread has a new id.
std::atomic<unsigned> forkGeneration{1};

// The child inherits the forking thread's cache with the parent's process id; a new generation
// forces a rebuild even within the same second.
void OnForkInChild()
{
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Per-thread parts of the prefix that only change from one second to the next.
struct PrefixCache
{
    std::int64_t second;
    // Zero in a fresh cache while forkGeneration starts at 1, so a thread's first call rebuilds
    // whatever the clock says.
    unsigned generation;
    std::size_t headLength;
    std::size_t tailLength;
    char head[64];
    char tail[96];
};

// The returned reference points into the calling thread's own cache and its content holds until
// that thread's next call. The microseconds come from the same clock reading as the second, so the
// two cannot disagree.
const PrefixCache& CurrentCache(std::uint32_t& microseconds)
{
    // A function-local static, so that concurrent first callers register the handler just once.
    static const bool forkHandlerInstalled = Platform::WatchForkedChildren(&OnForkInChild);
    static_cast<void>(forkHandlerInstalled);

    thread_local PrefixCache cache{};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    microseconds = static_cast<std::uint32_t>(now.tv_nsec / 1000);
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    // Tested for inequality, so a clock set back also causes a rebuild.
    if (cache.generation != generation || cache.second != now.tv_sec)
    {
        // The offset first: it is the only step that can fail, and the cache stays unchanged then.
        const long offset = GetLocalOffsetSeconds(now.tv_sec);
        cache.headLength = PutDateTime(cache.head, now.tv_sec);
        cache.tailLength = PutTail(cache.tail, offset, Framework::ApplicationInfo::Instance().GetProcessId(),
                                   GetCurrentThreadNumber());
        cache.second = now.tv_sec;
        cache.generation = generation;
    }
    return cache;
}

std::size_t PutCurrentPrefix(char* out, LogLevel level)
{
    std::uint32_t microseconds = 0;
    const PrefixCache& cache = CurrentCache(microseconds);
    return PutPrefix(out, level, cache.head, cache.headLength, microseconds, cache.tail, cache.tailLength);
}

} // namespace

void AppendLinePrefix(std::string& output, LogLevel level)
{
    // The prefix is completed here first; if the offset lookup throws, output is unchanged.
    char buffer[MaxPrefixLength];
    const std::size_t length = PutCurrentPrefix(buffer, level);
    output.append(buffer, length);
}

void AppendLinePrefix(std::wstring& output, LogLevel level)
{
    char buffer[MaxPrefixLength];
    const std::size_t length = PutCurrentPrefix(buffer, level);
    // Widens char by char, which is enough because the prefix holds only ASCII.
    output.append(buffer, buffer + length);
}

std::string MakeLinePrefix(LogLevel level)
{
    std::string prefix;
    AppendLinePrefix(prefix, level);
    return prefix;
}

std::wstring MakeWideLinePrefix(LogLevel level)
{
    std::wstring prefix;
    AppendLinePrefix(prefix, level);
    return prefix;
}

std::string FormatLinePrefix(LogLevel level, const boost::posix_time::ptime& utcTime, long offsetSeconds,
                             std::uint64_t processId, const boost::optional<std::uint64_t>& threadId)
{
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    const std::int64_t sinceEpoch = (utcTime - epoch).total_microseconds();
    std::int64_t seconds = sinceEpoch / 1000000;
    std::int64_t microseconds = sinceEpoch % 1000000;
    // Same borrow as in PutDateTime: -1500000 splits into -1 and -500000, corrected to second -2
    // and 500000 microseconds.
    if (microseconds < 0)
    {
        microseconds += 1000000;
        --seconds;
    }
    char head[64];
    char tail[96];
    char buffer[MaxPrefixLength];
    const std::size_t headLength = PutDateTime(head, seconds);
    const std::size_t tailLength = PutTail(tail, offsetSeconds, processId, threadId);
    const std::size_t length = PutPrefix(buffer, level, head, headLength, static_cast<std::uint32_t>(microseconds),
                                         tail, tailLength);
    return std::string(buffer, length);
}

}} // namespace Torvex::Logging
