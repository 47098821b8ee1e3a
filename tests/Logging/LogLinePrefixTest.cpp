/*
 * Checks the text put in front of a log line: level, UTC time, local offset, process id and thread
 * id. Fixed inputs go through FormatLinePrefix first, and its time text is compared with
 * FormatTimeIso8601. The tests of the current prefix then parse the time back out of the produced
 * text and format it again with the same offset and ids, so they need no fixed clock. Offsets are
 * tested under a TZ that is changed for the whole process and put back after each case.
 */
#include "Logging/LogLinePrefix.h"

#include "Support/ScopedEnvironment.h"
#include "Logging/LogLinePrefixTestSupport.h"
#include "Core/TimeFormatting.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Logging;
using namespace LogLinePrefixTestSupport;
using boost::gregorian::date;
using boost::posix_time::microseconds;
using boost::posix_time::ptime;
using boost::posix_time::time_duration;

struct PrefixCase
{
    LogLevel level;
    ptime time;
    long offsetSeconds;
    std::uint64_t processId;
    // None stands for a line without a thread, which shows a fixed text in place of the number.
    boost::optional<std::uint64_t> threadId;
    const char* expected;
};

const ptime Sample(date(2021, 3, 4), time_duration(5, 6, 7) + microseconds(123456));

TEST(LogLinePrefixTest, FormatsEveryFieldWithItsWidth)
{
    // The process id is decimal, padded to five places, and the thread id hexadecimal, padded to
    // four; longer values such as 123456 and abcde widen the field instead of being cut. An offset
    // of 1050 seconds is 17 minutes 30 seconds and gives +00:17.
    const PrefixCase cases[] = {
        {LogLevel::Info, Sample, 3600, 4321, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z +01:00  4321 1a2c] "},
        {LogLevel::Fatal, Sample, 0, 4321, std::uint64_t{0x1a2c}, "[F 2021-03-04T05:06:07.123456Z +00:00  4321 1a2c] "},
        {LogLevel::Error, Sample, -5 * 3600, 4321, std::uint64_t{0x1a2c}, "[E 2021-03-04T05:06:07.123456Z -05:00  4321 1a2c] "},
        {LogLevel::Debug, Sample, 5 * 3600 + 1800, 4321, std::uint64_t{0x1a2c}, "[D 2021-03-04T05:06:07.123456Z +05:30  4321 1a2c] "},
        {LogLevel::Info, Sample, -(3 * 3600 + 1800), 4321, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z -03:30  4321 1a2c] "},
        {LogLevel::Info, Sample, 14 * 3600, 4321, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z +14:00  4321 1a2c] "},
        // Seconds of an offset are dropped; a negative offset below a minute still shows its sign.
        {LogLevel::Info, Sample, -30, 4321, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z -00:00  4321 1a2c] "},
        {LogLevel::Info, Sample, 1050, 4321, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z +00:17  4321 1a2c] "},
        {LogLevel::Info, ptime(date(2021, 3, 4), time_duration(5, 6, 7)), 0, 4321, std::uint64_t{0x1a2c},
         "[I 2021-03-04T05:06:07.000000Z +00:00  4321 1a2c] "},
        {LogLevel::Info, Sample, 0, 1, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z +00:00     1 1a2c] "},
        {LogLevel::Info, Sample, 0, 123456, std::uint64_t{0x1a2c}, "[I 2021-03-04T05:06:07.123456Z +00:00 123456 1a2c] "},
        {LogLevel::Info, Sample, 0, 4321, std::uint64_t{0x2a}, "[I 2021-03-04T05:06:07.123456Z +00:00  4321   2a] "},
        {LogLevel::Info, Sample, 0, 4321, std::uint64_t{0xabcde}, "[I 2021-03-04T05:06:07.123456Z +00:00  4321 abcde] "},
        {LogLevel::Info, Sample, 0, 4321, boost::none, "[I 2021-03-04T05:06:07.123456Z +00:00  4321 {Not-any-thread}] "},
        {LogLevel::Info, ptime(date(1970, 1, 1)), 0, 99999, std::uint64_t{0},
         "[I 1970-01-01T00:00:00.000000Z +00:00 99999    0] "},
    };
    for (const PrefixCase& testCase : cases)
    {
        EXPECT_EQ(testCase.expected, FormatLinePrefix(testCase.level, testCase.time, testCase.offsetSeconds,
                                                      testCase.processId, testCase.threadId));
    }
}

// The date arithmetic agrees with the date library's formatting over the whole calendar.
TEST(LogLinePrefixTest, TimeTextEqualsTheIsoFormatting)
{
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    const ptime first(date(1970, 1, 1));
    const std::int64_t span = (ptime(date(9999, 12, 31), time_duration(23, 59, 59)) - first).total_seconds();
    std::uniform_int_distribution<std::int64_t> seconds(0, span);
    std::uniform_int_distribution<std::int64_t> micros(0, 999999);
    // Edges that random times may miss: the leap day of 2000, the first of March in 2100, which
    // has no leap day, and day 366 of 2024.
    std::vector<ptime> times = {ptime(date(2000, 2, 29), time_duration(23, 59, 59)), ptime(date(2100, 3, 1)),
                                ptime(date(2024, 12, 31), time_duration(12, 0, 0) + microseconds(1))};
    for (int i = 0; i < 3000; ++i)
        times.push_back(first + boost::posix_time::seconds(static_cast<long>(seconds(random))) +
                        microseconds(micros(random)));
    for (const ptime& time : times)
    {
        const std::string prefix = FormatLinePrefix(LogLevel::Info, time, 0, 1, std::uint64_t{1});
        // The 37 characters are 3 for "[I ", 27 for the time and 7 for " +00:00"; the ids after
        // them are left out.
        ASSERT_EQ("[I " + FormatTimeIso8601(time) + " +00:00", prefix.substr(0, 37)) << time;
    }
}

// Sets TZ for one scope and restores the previous zone afterwards.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The variable must be set before the reload, which is what makes the new zone take
        // effect.
        environment_.Set("TZ", std::string(zone));
        ReloadTimeZone();
    }
    ~ScopedTimeZone()
    {
        // Restored by hand because the member is destroyed only after this body, and the reload
        // would otherwise still read the test's zone.
        environment_.Restore();
        ReloadTimeZone();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    Torvex::Test::ScopedEnvironment environment_;
};

TEST(LogLinePrefixTest, LocalOffsetFollowsTheZoneAndItsDaylightSavingRules)
{
    const ptime winter(date(2021, 1, 15), time_duration(12, 0, 0));
    const ptime summer(date(2021, 7, 15), time_duration(12, 0, 0));
    for (const TimeZoneCase& testCase : TimeZoneCases())
    {
        // Lives for one pass of the loop, so the next case starts from the original zone.
        ScopedTimeZone zone(testCase.zone);
        EXPECT_EQ(testCase.expected,
                  GetLocalOffsetSeconds(boost::posix_time::to_time_t(testCase.summer ? summer : winter)))
            << testCase.zone << (testCase.summer ? " summer" : " winter");
    }
}

// Parses "[L YYYY-MM-DDTHH:MM:SS.ffffffZ " into a time; not-a-date-time when the shape differs.
ptime ParsePrefixTime(const std::string& prefix)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    char level = 0;
    int consumed = 0;
    // The %n is not counted among the eight conversions. Widths in the format are only upper
    // limits, so a month written as 3 would still parse; the length of 30, 3 for "[I " and 27 for
    // the time, rejects it.
    if (std::sscanf(prefix.c_str(), "[%c %4d-%2d-%2dT%2d:%2d:%2d.%6dZ%n", &level, &year, &month, &day, &hour,
                    &minute, &second, &fraction, &consumed) != 8 ||
        consumed != 30)
        return ptime();
    return ptime(date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                      static_cast<unsigned short>(day)),
                 time_duration(hour, minute, second) + microseconds(fraction));
}

std::string Hex(std::uint64_t value)
{
    char text[32];
    // Pads with blanks to four places like the prefix does: 0x2a becomes "  2a", which the
    // searches need to match.
    std::snprintf(text, sizeof(text), "%4llx", static_cast<unsigned long long>(value));
    return text;
}

TEST(LogLinePrefixTest, CurrentPrefixCarriesTheClockProcessAndThread)
{
    const ptime before = boost::posix_time::microsec_clock::universal_time();
    const std::string prefix = MakeLinePrefix(LogLevel::Error);
    const ptime after = boost::posix_time::microsec_clock::universal_time();

    const ptime stamp = ParsePrefixTime(prefix);
    ASSERT_FALSE(stamp.is_special()) << prefix;
    EXPECT_LE(before, stamp);
    EXPECT_GE(after, stamp);
    // Built from the time found in the prefix and not from a new clock reading, so the two texts
    // can be equal to the microsecond.
    const std::string expected = FormatLinePrefix(LogLevel::Error, stamp,
                                                  GetLocalOffsetSeconds(boost::posix_time::to_time_t(stamp)),
                                                  SystemProcessId(),
                                                  SystemThreadId());
    EXPECT_EQ(expected, prefix);
    EXPECT_NE(std::string::npos, prefix.find(" " + Hex(SystemThreadId()) + "] "));
}

TEST(LogLinePrefixTest, WidePrefixHoldsTheSameCharacters)
{
    const std::wstring wide = MakeWideLinePrefix(LogLevel::Debug);
    // Copying character by character is enough because the prefix is plain ASCII.
    const std::string narrow(wide.begin(), wide.end());
    const ptime stamp = ParsePrefixTime(narrow);
    ASSERT_FALSE(stamp.is_special()) << narrow;
    EXPECT_EQ(FormatLinePrefix(LogLevel::Debug, stamp, GetLocalOffsetSeconds(boost::posix_time::to_time_t(stamp)),
                               SystemProcessId(), SystemThreadId()),
              narrow);
}

TEST(LogLinePrefixTest, EachThreadShowsItsOwnId)
{
    const std::string mainPrefix = MakeLinePrefix(LogLevel::Info);
    std::string otherPrefix;
    std::uint64_t otherId = 0;
    std::thread other([&] {
        otherPrefix = MakeLinePrefix(LogLevel::Info);
        // Taken inside the thread, since the number belongs to whichever thread asks for it.
        otherId = GetCurrentThreadNumber();
    });
    // The join must come before otherPrefix and otherId are read, as the thread writes both.
    other.join();
    EXPECT_NE(otherId, SystemThreadId());
    EXPECT_NE(std::string::npos, otherPrefix.find(" " + Hex(otherId) + "] ")) << otherPrefix;
    EXPECT_NE(std::string::npos, mainPrefix.find(" " + Hex(SystemThreadId()) + "] "));
}

} // namespace
