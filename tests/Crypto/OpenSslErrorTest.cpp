/*
 * Checks how errors queued in OpenSSL become exceptions and log entries, and how their codes map
 * to Boost error codes. Logging is configured while this program's globals are constructed, before
 * a test runs. The tests queue known PKCS12 errors with QueueErrors, throw and catch through
 * CatchThrown, then compare the stored codes, the attached error info, the log text and what is
 * left in the queue. The queue outlasts a single test, so the fixture clears it before and after;
 * the log files simply grow over the run.
 */
#include "Support/FileContents.h"
#include "Support/ProgramLogFolder.h"
#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"
#include "Logging/LogLevel.h"
#include "Logging/LogProducerFactory.h"
#include "Logging/LoggingService.h"
#include "Crypto/ErrorCategoryOpenssl.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Crypto/OpenSslError.h"
#include "Core/StringConversion.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <boost/system/error_code.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Logging;

namespace {

// Made before the logger, so removed at exit after the logger has closed its file.
const Torvex::Test::TestFolder logRoot;

// The program's logging is set up as usual, then pointed at a folder of this test program.
class LogFolder
{
public:
    // The folder must be prepared and the factory instance created before Configure points the
    // logging service at the logs path.
    explicit LogFolder(const boost::filesystem::path& root) : logs(root / "logs")
    {
        Torvex::Test::PrepareProgramLogFolder(root, "test_crypto");
        LogProducerFactory::Instance();
        LoggingService::Instance().Configure(2, static_cast<int>(LogLevel::Debug), Utf8ToWide(logs.string()),
                                             L"test_crypto", boost::none, 1000, 30, false);
    }

    // Everything logged so far, from every log file of the folder.
    std::string ReadLogs() const
    {
        // Directory iteration has no fixed order, so the files are joined in arbitrary order.
        // Callers therefore search the text for an entry and don't rely on its position.
        std::string text;
        for (const auto& entry : boost::filesystem::recursive_directory_iterator(logs))
        {
            if (entry.path().extension() == ".log")
            {
                text += Torvex::Test::ReadFile(entry.path());
            }
        }
        return text;
    }

private:
    boost::filesystem::path logs;
};

// Globals of one source file are constructed in the order of their definitions, so logRoot exists
// by the time its path is read here.
const LogFolder logFolder(logRoot.Path());

// ERR_error_string_n cuts its output to the buffer size and ends it with a zero byte, so a long
// text would be shortened, not overrun the buffer.
std::string Render(unsigned long code)
{
    char buffer[512] = {};
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

// Queues `count` distinct errors; their codes in queue order (oldest first).
std::vector<unsigned long> QueueErrors(int count)
{
    // Reasons start at 101, so a count of 3 gives 0x11800065, 0x11800066 and 0x11800067: the
    // PKCS12 library number in the high bits, the reason in the low ones. ERR_PACK rebuilds the
    // code that ERR_raise has just queued.
    std::vector<unsigned long> codes;
    for (int reason = 1; reason <= count; ++reason)
    {
        ERR_raise(ERR_LIB_PKCS12, 100 + reason);
        codes.push_back(ERR_PACK(ERR_LIB_PKCS12, 0, 100 + reason));
    }
    return codes;
}

// Returns a copy of the caught exception, so the tests look at fields that have already been
// through the copy constructor. The function's name is expected in the log as the place of the
// throw; renaming it means changing that check too.
OpenSslCryptographicException CatchThrown(const char* failure = nullptr)
{
    try
    {
        if (failure != nullptr)
        {
            ThrowOpenSslError(TORVEX_THROW_LOCATION, failure);
        }
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    catch (const OpenSslCryptographicException& error)
    {
        return error;
    }
    // Reached only when ThrowOpenSslError comes back without throwing; an exception of another
    // type passes through and fails the test.
    throw std::logic_error("ThrowOpenSslError returned");
}

// Keeps the first errorCodeCount entries, so that comparisons ignore whatever the container holds
// behind them.
std::vector<unsigned long> StoredCodes(const OpenSslCryptographicException& error)
{
    return std::vector<unsigned long>(error.errorCodes.begin(),
                                      error.errorCodes.begin() + static_cast<std::ptrdiff_t>(error.errorCodeCount));
}

class OpenSslErrorTest : public ::testing::Test
{
protected:
    void SetUp() override { ERR_clear_error(); }
    void TearDown() override { ERR_clear_error(); }
};

TEST_F(OpenSslErrorTest, OneQueuedErrorIsStoredFirstAndLastAndLoggedTwice)
{
    const std::vector<unsigned long> queued = QueueErrors(1);
    const OpenSslCryptographicException error = CatchThrown();

    // The newest error is stored first and the drained queue follows, so a single error shows up
    // in both places.
    EXPECT_EQ((std::vector<unsigned long>{queued[0], queued[0]}), StoredCodes(error));
    const auto* code = boost::get_error_info<TagErrorCode>(error);
    ASSERT_NE(nullptr, code);
    EXPECT_EQ(static_cast<int>(queued[0]), code->value());
    EXPECT_STREQ("openssl", code->category().name());
    // Throwing has emptied the queue.
    EXPECT_EQ(0u, ERR_peek_error());
    // The bracket closes the prefix of the log line and the line break ends it, so the two
    // renderings must be the complete message, with nothing between them.
    EXPECT_NE(std::string::npos, logFolder.ReadLogs().find("] " + Render(queued[0]) + Render(queued[0]) + "\n"));
}

TEST_F(OpenSslErrorTest, EmptyQueueGivesTheSingleCodeZero)
{
    const OpenSslCryptographicException error = CatchThrown();

    // The braces make a vector with one element of value 0, not an empty one. Zero is stored once
    // here, while a queued error would be stored twice.
    EXPECT_EQ(std::vector<unsigned long>{0}, StoredCodes(error));
    const auto* code = boost::get_error_info<TagErrorCode>(error);
    ASSERT_NE(nullptr, code);
    EXPECT_EQ(0, code->value());
    // No failure was named, so no reason is attached.
    EXPECT_EQ(nullptr, boost::get_error_info<TagOperatorReason>(error));
}

// With nothing queued the log says what failed and where, never the empty rendering of code 0.
TEST_F(OpenSslErrorTest, EmptyQueueLogsTheFailureInsteadOfCodeZero)
{
    struct Case
    {
        const char* failure;
        std::string logged;
    };
    // Without a name the log falls back to a general text; with one, the name takes its place.
    const Case cases[] = {
        {nullptr, "] OpenSSL call failed (OpenSSL queued no error; in "},
        {"not a test container", "] not a test container (OpenSSL queued no error; in "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        const OpenSslCryptographicException error = CatchThrown(c.failure);
        EXPECT_EQ(std::vector<unsigned long>{0}, StoredCodes(error));
        const std::string logs = logFolder.ReadLogs();
        const std::string::size_type entry = logs.find(c.logged);
        ASSERT_NE(std::string::npos, entry) << logs;
        // The function that threw is named on the same line.
        EXPECT_NE(std::string::npos, logs.substr(entry, logs.find('\n', entry) - entry).find("CatchThrown")) << logs;
        const auto* reason = boost::get_error_info<TagOperatorReason>(error);
        // A reason must be attached exactly when a failure was named.
        EXPECT_EQ(c.failure != nullptr, reason != nullptr);
        if (reason != nullptr)
        {
            EXPECT_EQ(c.failure, *reason);
            // The text can be spelled out because only the second case gets here.
            EXPECT_NE(std::string::npos, std::string(error.what()).find("\nReason: not a test container\n"));
        }
    }
    // The whole log is searched, so this also covers entries written by tests that ran earlier.
    EXPECT_EQ(std::string::npos, logFolder.ReadLogs().find("error:00000000"));
}

// A named failure with errors queued keeps the OpenSSL renderings in the log and the name in the exception.
TEST_F(OpenSslErrorTest, NamedFailureKeepsTheQueuedErrors)
{
    const std::vector<unsigned long> queued = QueueErrors(1);
    const OpenSslCryptographicException error = CatchThrown("named failure");
    EXPECT_EQ((std::vector<unsigned long>{queued[0], queued[0]}), StoredCodes(error));
    EXPECT_NE(std::string::npos, logFolder.ReadLogs().find("] " + Render(queued[0]) + Render(queued[0]) + "\n"));
    const auto* reason = boost::get_error_info<TagOperatorReason>(error);
    ASSERT_NE(nullptr, reason);
    EXPECT_EQ("named failure", *reason);
}

// OpenSSL's error queue is a ring of ERR_NUM_ERRORS slots with one kept free: it holds the 15
// newest of the twenty.
TEST_F(OpenSslErrorTest, TwentyErrorsKeepTheNewestThenTheFifteenOldestQueuedAndLogAll)
{
    const std::vector<unsigned long> raised = QueueErrors(20);
    // The raised reasons are 101 to 120. Going back 15 from the end leaves 106 to 120, which is
    // what the ring still holds.
    const std::vector<unsigned long> queued(raised.end() - (ERR_NUM_ERRORS - 1), raised.end());
    const OpenSslCryptographicException error = CatchThrown();

    // Expected are 16 codes: reason 120 as the newest, then 106 to 120 from oldest to newest, so
    // 120 stands at both ends.
    std::vector<unsigned long> expected{queued.back()};
    expected.insert(expected.end(), queued.begin(), queued.begin() + 15);
    EXPECT_EQ(expected, StoredCodes(error));
    EXPECT_EQ(0u, ERR_peek_error());

    // Every rendering is logged.
    std::string all = Render(queued.back());
    for (const unsigned long code : queued)
    {
        all += Render(code);
    }
    EXPECT_NE(std::string::npos, logFolder.ReadLogs().find("] " + all + "\n"));
}

TEST_F(OpenSslErrorTest, CopyKeepsCountAndAllCodes)
{
    QueueErrors(3);
    const OpenSslCryptographicException error = CatchThrown();
    const OpenSslCryptographicException copy(error);
    EXPECT_EQ(error.errorCodeCount, copy.errorCodeCount);
    // Compares the whole container, including entries behind the count that StoredCodes would cut
    // off.
    EXPECT_EQ(error.errorCodes, copy.errorCodes);
}

TEST_F(OpenSslErrorTest, LastErrorLeavesTheQueueAndCarriesTheNewestCode)
{
    const std::vector<unsigned long> queued = QueueErrors(3);
    try
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
        FAIL() << "no exception";
    }
    catch (const OpenSslCryptographicException&)
    {
        // Handlers are tried in order, so the unwanted type is caught here before the
        // CryptographicException handler can accept it.
        FAIL() << "the drained kind was thrown";
    }
    catch (const CryptographicException& error)
    {
        const auto* code = boost::get_error_info<TagErrorCode>(error);
        ASSERT_NE(nullptr, code);
        EXPECT_EQ(static_cast<int>(queued.back()), code->value());
        // The message carries OpenSSL's own rendering, followed by the category name in
        // parentheses.
        EXPECT_NE(std::string::npos, std::string(error.what()).find(Render(queued.back()) + " (openssl:"));
    }
    // Both ends of the queue are still in place, so the throw only looked at the newest error and
    // removed nothing.
    EXPECT_EQ(queued.front(), ERR_peek_error());
    EXPECT_EQ(queued.back(), ERR_peek_last_error());
}

TEST(ErrorCategoryOpensslTest, NameMessageAndCondition)
{
    const ErrorCategoryOpenssl& category = ErrorCategoryOpenssl::Instance();
    EXPECT_STREQ("openssl", category.name());

    struct Case
    {
        unsigned long code;
        std::string text;
    };
    // In the first case library number 35 is shifted left by 23 bits to 0x11800000, and reason 113
    // adds 0x71.
    const Case cases[] = {
        {ERR_PACK(ERR_LIB_PKCS12, 0, PKCS12_R_MAC_VERIFY_FAILURE), "error:11800071:PKCS12 routines::mac verify failure"},
        // The system flag makes the value negative as an int.
        {ERR_SYSTEM_FLAG | ENOENT, "error:80000002:system library::No such file or directory"},
        {0, "error:00000000:lib(0)::reason(0)"},
    };
    for (const Case& c : cases)
    {
        // unsigned long can have 64 bits, so the code is cut to 32 bits before it becomes an int.
        // 0x80000002 turns into -2147483646, and message must still render it as the unsigned
        // value.
        const int value = static_cast<int>(static_cast<std::uint32_t>(c.code));
        EXPECT_EQ(c.text, category.message(value));
        EXPECT_EQ(boost::system::error_condition(boost::system::errc::invalid_argument),
                  category.default_error_condition(value));
        // Comparing with an errc value goes through the category's condition mapping. Code 0 is
        // included, so it too counts as invalid_argument.
        EXPECT_TRUE(boost::system::error_code(value, category) == boost::system::errc::invalid_argument);
    }
}

} // namespace
