/*
 * Checks the text forms of a ptime: the fixed ISO 8601 form with microseconds, and free formats
 * where %f stands for the six-digit fraction beside the strftime conversions. It also fixes the
 * edges, namely the longest output that is still returned and the special time values, which
 * throw.
 */
#include "Core/TimeFormatting.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Torvex::Core;
using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;

namespace {

// The fraction is a count of microseconds and not decimal digits: 12345 means .012345, and 500000
// is half a second.
ptime At(int year, int month, int day, int hour, int minute, int second, long micro)
{
    return ptime(date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                      static_cast<unsigned short>(day)),
                 hours(hour) + minutes(minute) + seconds(second) + microseconds(micro));
}

} // namespace

TEST(TimeFormattingTest, Iso8601HasMicrosecondsAndZ)
{
    struct Case
    {
        ptime time;
        std::string text;
    };
    const Case cases[] = {
        {At(2024, 3, 5, 7, 8, 9, 12345), "2024-03-05T07:08:09.012345Z"},
        {At(2024, 3, 5, 7, 8, 9, 0), "2024-03-05T07:08:09.000000Z"},
        {At(1999, 12, 31, 23, 59, 59, 999999), "1999-12-31T23:59:59.999999Z"},
        {At(2024, 2, 29, 0, 0, 0, 1), "2024-02-29T00:00:00.000001Z"},
        {At(1400, 1, 1, 12, 0, 0, 500000), "1400-01-01T12:00:00.500000Z"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, FormatTimeIso8601(c.time));
    }
    // 27 is 10 for the date, 1 for T, 8 for the time, 1 for the point, 6 for the fraction and 1
    // for Z.
    EXPECT_EQ(27u, FormatTimeIso8601(At(2024, 3, 5, 7, 8, 9, 12345)).size());
}

TEST(TimeFormattingTest, FormatReplacesEveryFractionAndKeepsStrftimeConversions)
{
    const ptime time = At(2021, 3, 4, 5, 6, 7, 42);
    struct Case
    {
        std::string format;
        std::string text;
    };
    // Percent signs pair from the left, so "%%f" is a literal percent and an f, while "%%%f" is a
    // percent followed by the fraction. Day 063 is 31 + 28 + 4.
    const Case cases[] = {
        {"%f", "000042"},
        {"%f/%f", "000042/000042"},
        {"%Y-%m-%dT%H-%M-%SZ", "2021-03-04T05-06-07Z"},
        {"%j %a %b", "063 Thu Mar"},
        {"100%% %f", "100% 000042"},
        {"%%f", "%f"},
        {"%%%f", "%000042"},
        {"no conversions", "no conversions"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, FormatTime(time, c.format)) << c.format;
    }
}

TEST(TimeFormattingTest, OutputBeyond254CharactersGivesEmptyText)
{
    const ptime time = At(2021, 3, 4, 5, 6, 7, 42);
    // 254 characters are the longest output returned; one more gives an empty text instead of a
    // shortened one.
    EXPECT_EQ(std::string(254, 'x'), FormatTime(time, std::string(254, 'x')));
    EXPECT_EQ("", FormatTime(time, std::string(255, 'x')));
    // 42 fractions of 6 digits: 252 characters fit, 43 do not.
    std::string fits;
    for (int i = 0; i < 42; ++i)
    {
        fits += "%f";
    }
    EXPECT_EQ(252u, FormatTime(time, fits).size());
    // The format has just 86 characters here but would expand to 258, so the limit applies to the
    // expanded text.
    EXPECT_EQ("", FormatTime(time, fits + "%f"));
}

TEST(TimeFormattingTest, SpecialValuesThrow)
{
    // These values have no calendar date to print, so the function must throw rather than return
    // some text.
    const ptime specials[] = {ptime(boost::posix_time::not_a_date_time), ptime(boost::posix_time::pos_infin),
                              ptime(boost::posix_time::neg_infin)};
    for (const ptime& special : specials)
    {
        EXPECT_THROW(FormatTimeIso8601(special), std::out_of_range);
    }
}
