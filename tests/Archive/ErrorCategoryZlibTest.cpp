/*
 * Tests the error category for zlib and minizip results: the text of each code, the error_code
 * made from a result, and the condition it maps to. Result -1 is the special one, as it refers to
 * errno. The tests therefore set errno just before the call and put it back to 0 afterwards, since
 * it is state the whole thread shares.
 */
#include "Archive/ErrorCategoryZlib.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using Torvex::Archive::ErrorCategoryZlib;
using Torvex::Archive::MakeZipErrorCode;

const boost::system::error_category& Zlib()
{
    return ErrorCategoryZlib::Instance();
}

TEST(ErrorCategoryZlib, IsOneCategoryNamedZlib)
{
    EXPECT_STREQ("zlib", Zlib().name());
    // Boost tells categories without an id apart by address, so a second instance would make equal
    // codes compare unequal.
    EXPECT_EQ(&Zlib(), &ErrorCategoryZlib::Instance());
}

struct MessageCase
{
    int value;
    const char* message;
};

TEST(ErrorCategoryZlib, MessagesOfZlibAndMinizipResults)
{
    // The last four values sit next to known ones: 1 above 0, -7 below -6, -101 between -100 and
    // -102, -106 below -105. A lookup by range rather than by exact value would fail on them.
    const MessageCase cases[] = {
        {0, "Ok"},
        {-1, "Error to be found in errno"},
        {-2, "Stream error"},
        {-3, "Data error"},
        {-4, "Memory error"},
        {-5, "Buffer error"},
        {-6, "Version error"},
        {-100, "End of list file"},
        {-102, "Invalid parameter"},
        {-103, "Bad zip file"},
        {-104, "Internal Error"},
        {-105, "CRC error"},
        {1, "unknown error"},
        {-7, "unknown error"},
        {-101, "unknown error"},
        {-106, "unknown error"},
    };
    for (const MessageCase& c : cases)
    {
        EXPECT_EQ(c.message, Zlib().message(c.value)) << c.value;
        EXPECT_EQ(c.message, boost::system::error_code(c.value, Zlib()).message()) << c.value;
    }
}

struct CodeCase
{
    int result;
    int errnoValue;
    bool generic;
    int expectedValue;
};

TEST(ErrorCategoryZlib, MakeZipErrorCodeTakesErrnoOnlyForMinusOne)
{
    // With -1 and ENOSPC the code becomes ENOSPC in the generic category; with -1 and errno 0
    // there is nothing to take, so -1 stays. A result of -103 ignores an errno left over from an
    // earlier call.
    const CodeCase cases[] = {
        {-1, 0, false, -1},
        {-1, ENOSPC, true, ENOSPC},
        {-1, EACCES, true, EACCES},
        {-103, ENOSPC, false, -103},
        {-102, 0, false, -102},
        {-2, EIO, false, -2},
    };
    for (const CodeCase& c : cases)
    {
        // Set directly before the call, because library calls in between may change errno.
        errno = c.errnoValue;
        const boost::system::error_code code = MakeZipErrorCode(c.result);
        EXPECT_EQ(c.expectedValue, code.value()) << c.result << " errno " << c.errnoValue;
        if (c.generic)
        {
            EXPECT_EQ(boost::system::generic_category(), code.category()) << c.result;
        }
        else
        {
            EXPECT_EQ(Zlib(), code.category()) << c.result;
        }
    }
    errno = 0;
}

TEST(ErrorCategoryZlib, DefaultConditionOfMinusOneFollowsErrno)
{
    errno = ENOSPC;
    EXPECT_EQ(boost::system::error_condition(ENOSPC, boost::system::generic_category()),
              Zlib().default_error_condition(-1));
    errno = 0;
    // Without an errno the condition is the code itself, in its own category.
    EXPECT_EQ(boost::system::error_condition(-1, Zlib()), Zlib().default_error_condition(-1));
    errno = ENOSPC;
    EXPECT_EQ(boost::system::error_condition(-103, Zlib()), Zlib().default_error_condition(-103));
    errno = 0;
}

TEST(ErrorCategoryZlib, CodesCompareWithTheirConditions)
{
    errno = 0;
    const boost::system::error_code badZip = MakeZipErrorCode(-103);
    EXPECT_TRUE(badZip == boost::system::error_condition(-103, Zlib()));
    EXPECT_FALSE(badZip == boost::system::errc::no_such_file_or_directory);
    // An error_code converts to true when its value is not 0, so zlib's 0 counts as success in
    // this category too.
    EXPECT_TRUE(badZip);
    EXPECT_FALSE(boost::system::error_code(0, Zlib()));
}

} // namespace
