/*
 * Drives a log producer from its unconfigured state through set-up to direct writing, and judges
 * it by the files left in a temporary folder. Log queues entries until IsEnabled is called with a
 * level the activation accepts; that call sets the producer up and writes the queue out, and later
 * entries go straight to the file. The settings live in the LoggingService singleton and are
 * picked up at set-up, so a test configures the service before it uses its producer.
 */
#include "Logging/LogProducerInternal.h"

#include "Support/TestFolder.h"
#include "Core/FilesystemException.h"
#include "Logging/LoggingService.h"
#include "Core/StringConversion.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Logging;
using Torvex::Test::TestFolder;

// Passed to Configure as plain integers. With 0 neither a test for Info nor one for Fatal brings
// set-up about, with 1 the test for Fatal does, with 2 the first test is enough.
constexpr int ActivationNever = 0;
constexpr int ActivationOnFatal = 1;
constexpr int ActivationAtFirstTest = 2;

class LogProducerInternalTest : public ::testing::Test
{
protected:
    // An absent folder travels as an empty string, which leaves the producer queuing instead of
    // failing.
    void Configure(int activation, LogLevel maxLevel, const boost::optional<boost::filesystem::path>& logFolder,
                   boost::optional<std::uint64_t> maxFileSize = boost::none)
    {
        LoggingService::Instance().Configure(activation, static_cast<int>(maxLevel),
                                             logFolder ? Utf8ToWide(logFolder->string()) : std::wstring(),
                                             L"producer", std::move(maxFileSize), 100, 30, false);
    }

    // Every log file of the folder, oldest first, joined.
    std::string ReadAll() const
    {
        // Relies on Names() giving the files in name order, which is also their age order because
        // the names end in a timestamp.
        std::string all;
        for (const std::string& name : folder.Names())
            all += folder.Read(name);
        return all;
    }

    TestFolder folder;
    boost::shared_ptr<LogProducerInternal> producer = boost::make_shared<LogProducerInternal>();
};

TEST_F(LogProducerInternalTest, EarlyEntriesAreWrittenInOrderAtSetUp)
{
    Configure(ActivationAtFirstTest, LogLevel::Debug, folder.Path());
    std::string expected;
    // Fills the queue exactly: the next test shows that entry number 1001 would no longer be kept.
    for (int i = 0; i < 1000; ++i)
    {
        producer->Log(LogLevel::Info, "early " + std::to_string(i));
        expected += "early " + std::to_string(i) + "\n";
    }
    // Logging alone creates no file. The IsEnabled call after this check sets the producer up and
    // flushes the queue, so the three checks must stay in this order.
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_TRUE(producer->IsEnabled(LogLevel::Info));
    EXPECT_EQ(expected, ReadAll());
}

TEST_F(LogProducerInternalTest, EntriesBeyondTheQueueAreCountedInANotice)
{
    Configure(ActivationAtFirstTest, LogLevel::Debug, folder.Path());
    std::string expected;
    // Entries 0 to 999 are kept; 1000 to 1004 are merely counted, which gives the 5 in the notice.
    for (int i = 0; i < 1005; ++i)
    {
        producer->Log(LogLevel::Error, "early " + std::to_string(i));
        if (i < 1000)
            expected += "early " + std::to_string(i) + "\n";
    }
    // Called for its side effect: set-up writes the queue and then the notice, so both precede the
    // later entry.
    producer->IsEnabled(LogLevel::Debug);
    producer->Log(LogLevel::Info, "later");
    expected += "\nDropped 5 further messages prior to logging being configured\n\n\nlater\n";
    EXPECT_EQ(expected, ReadAll());
}

TEST_F(LogProducerInternalTest, QueuedEntriesAboveTheLevelAreNeitherWrittenNorCounted)
{
    Configure(ActivationAtFirstTest, LogLevel::Error, folder.Path());
    producer->Log(LogLevel::Debug, "debug 1");
    producer->Log(LogLevel::Error, "error 1");
    producer->Log(LogLevel::Info, "info 1");
    producer->Log(LogLevel::Fatal, "fatal 1");
    producer->Log(LogLevel::Debug, std::wstring(L"debug 2"));
    // The call that performs set-up already answers by the configured level. The queue is filtered
    // at the same moment, and entries dropped for their level cause no notice.
    EXPECT_FALSE(producer->IsEnabled(LogLevel::Info));
    EXPECT_EQ("error 1\nfatal 1\n", ReadAll());
}

TEST_F(LogProducerInternalTest, SetUpWaitsForTheLevelTheActivationAsksFor)
{
    struct ActivationCase
    {
        int activation;
        LogLevel firstTest;
        bool setUpAfterFirst;
        bool setUpAfterFatal;
    };
    const ActivationCase cases[] = {
        {ActivationNever, LogLevel::Info, false, false},
        {ActivationOnFatal, LogLevel::Info, false, true},
        {ActivationOnFatal, LogLevel::Fatal, true, true},
        {ActivationAtFirstTest, LogLevel::Debug, true, true},
    };
    for (const ActivationCase& testCase : cases)
    {
        TestFolder caseFolder;
        // With Info as the maximum, the Debug query below tells the two states apart: true before
        // set-up, false after it.
        Configure(testCase.activation, LogLevel::Info, caseFolder.Path());
        auto caseProducer = boost::make_shared<LogProducerInternal>();
        caseProducer->Log(LogLevel::Info, "queued");
        caseProducer->IsEnabled(testCase.firstTest);
        // The queued entry reaches a file only at set-up, so a folder with a file in it stands for
        // a producer that is set up.
        EXPECT_EQ(testCase.setUpAfterFirst, !caseFolder.Names().empty()) << testCase.activation;
        // Unconfigured producers pass every level.
        EXPECT_EQ(!testCase.setUpAfterFirst, caseProducer->IsEnabled(LogLevel::Debug)) << testCase.activation;
        caseProducer->IsEnabled(LogLevel::Fatal);
        EXPECT_EQ(testCase.setUpAfterFatal, !caseFolder.Names().empty()) << testCase.activation;
    }
}

TEST_F(LogProducerInternalTest, EmptyFolderKeepsQueuingUntilOneIsConfigured)
{
    Configure(ActivationAtFirstTest, LogLevel::Info, boost::none);
    producer->Log(LogLevel::Info, "waiting");
    for (LogLevel level : {LogLevel::Fatal, LogLevel::Error, LogLevel::Info, LogLevel::Debug})
        EXPECT_TRUE(producer->IsEnabled(level));
    // The producer is the same one: its next level test tries set-up again with the new settings
    // and finds the entry still queued.
    Configure(ActivationAtFirstTest, LogLevel::Info, folder.Path());
    EXPECT_TRUE(producer->IsEnabled(LogLevel::Info));
    EXPECT_EQ("waiting\n", ReadAll());
}

TEST_F(LogProducerInternalTest, FailedSetUpSilencesTheProducer)
{
    // A plain file where a parent folder is needed makes it impossible to create the log folder.
    folder.WriteFile("blocker", "x");
    Configure(ActivationAtFirstTest, LogLevel::Debug, folder.Path() / "blocker" / "logs");
    producer->Log(LogLevel::Error, "queued");
    // The failure shows as a plain false, not as an exception. Unlike an empty folder setting, it
    // is final: the later Configure with a usable folder does not revive the producer.
    EXPECT_FALSE(producer->IsEnabled(LogLevel::Fatal));
    for (LogLevel level : {LogLevel::Fatal, LogLevel::Error, LogLevel::Info, LogLevel::Debug})
        EXPECT_FALSE(producer->IsEnabled(level));
    // Nothing is written, nothing escapes, even once a folder could be made.
    Configure(ActivationAtFirstTest, LogLevel::Debug, folder.Path());
    EXPECT_NO_THROW(producer->Log(LogLevel::Fatal, "dropped"));
    EXPECT_FALSE(producer->IsEnabled(LogLevel::Fatal));
    EXPECT_EQ(std::vector<std::string>{"blocker"}, folder.Names());
}

TEST_F(LogProducerInternalTest, ConfiguredProducerFiltersByTheMaximumLevel)
{
    struct LevelCase
    {
        LogLevel maxLevel;
        LogLevel entryLevel;
        bool written;
    };
    const LevelCase cases[] = {
        {LogLevel::Debug, LogLevel::Info, true},
        {LogLevel::Debug, LogLevel::Debug, true},
        {LogLevel::Info, LogLevel::Debug, false},
        {LogLevel::Info, LogLevel::Info, true},
        {LogLevel::Fatal, LogLevel::Error, false},
        {LogLevel::Fatal, LogLevel::Fatal, true},
    };
    for (const LevelCase& testCase : cases)
    {
        TestFolder caseFolder;
        Configure(ActivationAtFirstTest, testCase.maxLevel, caseFolder.Path());
        auto caseProducer = boost::make_shared<LogProducerInternal>();
        // This first level test also sets the producer up, so the two entries below take the
        // direct path rather than the queue.
        EXPECT_EQ(testCase.written, caseProducer->IsEnabled(testCase.entryLevel));
        caseProducer->Log(testCase.entryLevel, "narrow");
        caseProducer->Log(testCase.entryLevel, std::wstring(L"wide"));
        std::string all;
        for (const std::string& name : caseFolder.Names())
            all += caseFolder.Read(name);
        EXPECT_EQ(testCase.written ? "narrow\nwide\n" : "", all)
            << static_cast<int>(testCase.maxLevel) << " " << static_cast<int>(testCase.entryLevel);
    }
}

TEST_F(LogProducerInternalTest, WideEntriesAreStoredAsUtf8)
{
    Configure(ActivationAtFirstTest, LogLevel::Debug, folder.Path());
    // One entry passes through the queue and the other is written directly, so the conversion is
    // checked on both paths.
    producer->Log(LogLevel::Info, std::wstring(L"queued gr\u00fc\u00dfe \U0001f600"));
    ASSERT_TRUE(producer->IsEnabled(LogLevel::Info));
    producer->Log(LogLevel::Info, std::wstring(L"direct \u65e5\u672c"));
    // The literal is split after \x9f because a hex escape would otherwise swallow the letter e
    // that follows.
    EXPECT_EQ("queued gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80\ndirect \xe6\x97\xa5\xe6\x9c\xac\n", ReadAll());
}

TEST_F(LogProducerInternalTest, WriteFailureAfterSetUpReachesTheCaller)
{
    const boost::filesystem::path logs = folder.Path() / "logs";
    Configure(ActivationAtFirstTest, LogLevel::Debug, logs, std::uint64_t{8});
    ASSERT_TRUE(producer->IsEnabled(LogLevel::Info));
    // Takes 6 bytes with its line end. The 7 bytes of the next entry would make 13, past the limit
    // of 8, so that entry needs a new file.
    producer->Log(LogLevel::Info, "first");
    // The next entry needs a new file in a folder that is gone.
    boost::filesystem::remove_all(logs);
    EXPECT_THROW(producer->Log(LogLevel::Info, "second"), FilesystemException);
    boost::filesystem::create_directories(logs);
    // A failed write does not silence the producer as a failed set-up does: with the folder back,
    // the next entry must go through.
    producer->Log(LogLevel::Info, "third");
    EXPECT_TRUE(producer->IsEnabled(LogLevel::Info));
}

} // namespace
