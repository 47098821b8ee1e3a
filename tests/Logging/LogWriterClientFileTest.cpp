/*
 * Pins down how the file writer chooses, fills, ends and retires its files, by size, by period of
 * hours, by count and by age. The fixture injects a clock moved by hand and a compressor that
 * merely records its jobs, so file names and the moment of a completion callback are under the
 * test's control. The usual course is to plant files in a temporary folder, build a writer, call
 * Initialize, which applies retention and may join the current period's file, and then Write,
 * which opens a file when none is open or the open one may not take the entry.
 */
#include "Logging/LogWriterClientFile.h"

#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Framework/ConfigurationErrorsException.h"
#include "Framework/ConfigurationManager.h"
#include "Core/StringConversion.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Torvex::Archive;
using namespace Torvex::Core;
using namespace Torvex::Framework;
using namespace Torvex::Logging;
using Torvex::Test::TestFolder;
using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_duration;

// A clock the test moves by hand.
class TestClock
{
public:
    explicit TestClock(const ptime& start) : seconds_(ToSeconds(start)) {}

    void Set(const ptime& time) { seconds_.store(ToSeconds(time)); }
    void Advance(const time_duration& step) { seconds_.fetch_add(step.total_seconds()); }
    // Stands still until a test moves it, so entries written in a row fall into the same second.
    ptime Now() const { return Epoch() + seconds(static_cast<long>(seconds_.load())); }

private:
    static ptime Epoch() { return ptime(date(1970, 1, 1)); }
    static std::int64_t ToSeconds(const ptime& time) { return (time - Epoch()).total_seconds(); }

    // Whole seconds since the start of 1970; total_seconds drops a fraction. Being atomic, it can
    // be read by one thread while another moves the clock.
    std::atomic<std::int64_t> seconds_;
};

// Remembers every job; the test runs the callbacks itself.
class RecordingCompressor : public ILogCompressor
{
public:
    struct Job
    {
        boost::filesystem::path path;
        CompletionCallback callback;
    };

    void Compress(const boost::filesystem::path& logFile, CompletionCallback callback) override
    {
        // The log file stays where it is and no callback runs here, so a test can inspect the
        // folder between hand-over and completion.
        jobs.push_back(Job{logFile, callback});
    }
    void Stop() override { stopped = true; }

    std::vector<Job> jobs;
    bool stopped = false;
};

// The file name for this moment is app-2021-03-04T05-06-07Z.log. With rollover every 24 hours its
// period is the whole of 4 March.
const ptime Start(date(2021, 3, 4), time_duration(5, 6, 7));
const std::wstring AppName = L"app";

// Takes the time as UTC, in line with the Z in the file names, so the machine's own zone has no
// influence.
std::time_t ToTimeT(const ptime& time)
{
    return boost::posix_time::to_time_t(time);
}

class LogWriterClientFileTest : public ::testing::Test
{
protected:
    // The defaults keep the limits out of the way: no size limit, 100 files, 30 days, one period a
    // day. A test changes just those it is about.
    struct Options
    {
        boost::optional<std::uint64_t> maxFileSize;
        int maxFiles = 100;
        int maxAgeDays = 30;
        unsigned int rolloverHours = 24;
        bool compress = false;
    };

    // The clock function refers to the fixture, so a writer must not be used once the fixture is
    // gone.
    boost::shared_ptr<LogWriterClientFile> MakeWriter(const Options& options)
    {
        return boost::make_shared<LogWriterClientFile>(
            Utf8ToWide(folder.Path().string()), AppName, options.compress, options.maxFileSize,
            options.maxFiles, options.maxAgeDays, compressor, [this]() { return clock.Now(); },
            options.rolloverHours);
    }

    // Builds expected names with the same function the writer's own class offers. The literal
    // format is therefore checked separately, by tests that spell a name out.
    static std::string Name(const ptime& time)
    {
        return WideToUtf8(LogWriterClientFileBase::MakeLogFileName(AppName, time));
    }

    TestFolder folder;
    TestClock clock{Start};
    boost::shared_ptr<RecordingCompressor> compressor = boost::make_shared<RecordingCompressor>();
};

TEST_F(LogWriterClientFileTest, RolloverHoursAreRaisedToADivisorOfTheDay)
{
    // A value is raised to the next divisor of 24, so that the slices begin at the same hours
    // every day: 5 becomes 6, 9 becomes 12 and 13 becomes 24. Zero and values above 24 end at 24.
    const std::pair<unsigned int, unsigned int> cases[] = {
        {0, 24}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {6, 6}, {7, 8}, {8, 8}, {9, 12}, {11, 12},
        {12, 12}, {13, 24}, {23, 24}, {24, 24}, {25, 24}, {4000000000u, 24}};
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.second, LogWriterClientFileBase::NormalizeRolloverHours(testCase.first)) << testCase.first;
}

TEST_F(LogWriterClientFileTest, RolloverHoursComeFromTheConfiguration)
{
    ConfigurationManager& configuration = ConfigurationManager::Instance();
    EXPECT_EQ(24u, LogWriterClientFileBase::GetRolloverHours());
    configuration.SetValue("Torvex.Application.LogRolloverHours", L"7");
    EXPECT_EQ(8u, LogWriterClientFileBase::GetRolloverHours());
    configuration.SetValue("Torvex.Application.LogRolloverHours", L"six");
    // This constructor call leaves the rollover hours out, so they are read from the
    // configuration, and the unreadable value must surface there and then.
    EXPECT_THROW(LogWriterClientFile(Utf8ToWide(folder.Path().string()), AppName, false, boost::none, 2, 30),
                 ConfigurationErrorsException);
    // The configuration is shared by the whole process; left in place, the bad value would reach
    // later tests.
    configuration.Clear();
}

TEST_F(LogWriterClientFileTest, SamePeriodMeansSameDayAndSameSliceOfHours)
{
    struct PeriodCase
    {
        ptime first;
        ptime second;
        unsigned int hours;
        bool expected;
    };
    const date day(2021, 3, 4);
    // Six-hour slices begin at 0, 6, 12 and 18, so 05:59:59 and 06:00:00 are apart while 06:00:00
    // and 11:59:59 belong together. The pair a month apart agrees in day and hour, which shows
    // that the full date counts. The last case compares with a default ptime, which is not a date
    // and shares no period with a real time.
    const PeriodCase cases[] = {
        {ptime(day, time_duration(5, 59, 59)), ptime(day, time_duration(6, 0, 0)), 6, false},
        {ptime(day, time_duration(6, 0, 0)), ptime(day, time_duration(11, 59, 59)), 6, true},
        {ptime(day, time_duration(23, 59, 59)), ptime(date(2021, 3, 5), time_duration(0, 0, 0)), 24, false},
        {ptime(day, time_duration(0, 0, 1)), ptime(day, time_duration(23, 59, 59)), 24, true},
        {ptime(day, time_duration(1, 0, 0)), ptime(date(2021, 4, 4), time_duration(1, 0, 0)), 24, false},
        {ptime(day, time_duration(1, 0, 0)), ptime(), 24, false},
    };
    for (const PeriodCase& testCase : cases)
        EXPECT_EQ(testCase.expected, LogWriterClientFileBase::IsSamePeriod(testCase.first, testCase.second, testCase.hours))
            << testCase.first << " " << testCase.second;
}

TEST_F(LogWriterClientFileTest, FirstEntryStartsAFileNamedAfterTheApplicationAndTime)
{
    auto writer = MakeWriter({});
    writer->Initialize();
    // Initialize finds nothing to join and creates nothing itself; the file appears with the first
    // entry.
    EXPECT_FALSE(writer->IsOpen());
    writer->Write("first");
    writer->Write("second\nline");
    EXPECT_EQ(std::vector<std::string>{"app-2021-03-04T05-06-07Z.log"}, folder.Names());
    EXPECT_EQ("first\nsecond\nline\n", folder.Read("app-2021-03-04T05-06-07Z.log"));
    // 6 bytes for the first entry and 12 for the second, line ends included. The line break inside
    // the second entry is stored as it is.
    EXPECT_EQ(18u, writer->GetCurrentSize());
}

TEST_F(LogWriterClientFileTest, FileEndsBeforeTheLineThatWouldCarryItPastTheLimit)
{
    struct SizeCase
    {
        std::size_t firstLength;  // without the line end
        std::size_t secondLength;
        std::size_t expectedFiles;
    };
    // Limit 100: 90 bytes written, then 11 bytes go to a new file and 10 bytes still fit.
    const SizeCase cases[] = {{89, 10, 2}, {89, 9, 1}, {98, 0, 1}, {99, 0, 2}, {100, 0, 2}, {10, 300, 2}};
    // An empty entry still costs its line end: after 98 letters the file holds 99 bytes and is
    // filled to exactly 100, after 99 letters it holds 100 and the line end moves to a second
    // file. The first entry of 100 letters passes the limit by itself and is still written whole.
    for (const SizeCase& testCase : cases)
    {
        TestFolder caseFolder;
        auto writer = boost::make_shared<LogWriterClientFile>(
            Utf8ToWide(caseFolder.Path().string()), AppName, false, std::uint64_t{100}, 100, 30, compressor,
            [this]() { return clock.Now(); }, 24u);
        writer->Write(std::string(testCase.firstLength, 'a'));
        writer->Write(std::string(testCase.secondLength, 'b'));
        const std::vector<std::string> names = caseFolder.Names();
        ASSERT_EQ(testCase.expectedFiles, names.size()) << testCase.firstLength << "+" << testCase.secondLength;
        std::string all;
        for (const std::string& name : names)
            all += caseFolder.Read(name);
        // Wherever the split falls, the files joined in name order must give both entries back
        // without a lost or repeated byte.
        EXPECT_EQ(std::string(testCase.firstLength, 'a') + "\n" + std::string(testCase.secondLength, 'b') + "\n", all);
    }
}

TEST_F(LogWriterClientFileTest, OversizedLineGetsAFileOfItsOwn)
{
    Options options;
    options.maxFileSize = 100;
    auto writer = MakeWriter(options);
    writer->Write("small");
    // An entry is not divided between files. With its line end this one has 301 bytes, which no
    // file of 100 could take, so it is written whole and the next entry starts another file.
    writer->Write(std::string(300, 'x'));
    writer->Write("after");
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ("small\n", folder.Read(names[0]));
    EXPECT_EQ(std::string(300, 'x') + "\n", folder.Read(names[1]));
    EXPECT_EQ("after\n", folder.Read(names[2]));
}

// Several files started within one second keep their own names instead of replacing each other.
TEST_F(LogWriterClientFileTest, FilesStartedInTheSameSecondGetSuccessiveNames)
{
    Options options;
    options.maxFileSize = 10;
    auto writer = MakeWriter(options);
    // Each entry has 8 bytes with its line end, so a second one would make 16, past the limit of
    // 10. The clock does not move; the writer avoids the names already taken by going one second
    // further each time.
    for (const char* entry : {"entry-1", "entry-2", "entry-3"})
        writer->Write(entry);
    EXPECT_EQ((std::vector<std::string>{Name(Start), Name(Start + seconds(1)), Name(Start + seconds(2))}),
              folder.Names());
    EXPECT_EQ("entry-1\n", folder.Read(Name(Start)));
    EXPECT_EQ("entry-3\n", folder.Read(Name(Start + seconds(2))));
}

TEST_F(LogWriterClientFileTest, ExistingFileOfTheSameNameIsNotReplaced)
{
    Options options;
    options.maxFileSize = 6;
    auto writer = MakeWriter(options);
    // Runs before the other file is planted, so the writer meets that file only when its first
    // entry needs one.
    writer->Initialize();
    EXPECT_FALSE(writer->IsOpen());
    // Another process started a file in the same second, too full to take the entry.
    folder.WriteFile(Name(Start), "kept\n");
    // The 5 bytes already there and the 4 of this entry make 9, past the limit of 6, so the file
    // cannot be joined. Its name is taken as well, which leaves the name one second later.
    writer->Write("new");
    EXPECT_EQ("kept\n", folder.Read(Name(Start)));
    EXPECT_EQ("new\n", folder.Read(Name(Start + seconds(1))));
}

TEST_F(LogWriterClientFileTest, NewPeriodStartsANewFile)
{
    struct PeriodCase
    {
        unsigned int hours;
        ptime first;
        ptime second;
        std::size_t expectedFiles;
    };
    const date day(2021, 3, 4);
    const PeriodCase cases[] = {
        {6, ptime(day, time_duration(5, 59, 59)), ptime(day, time_duration(6, 0, 0)), 2},
        {6, ptime(day, time_duration(6, 0, 0)), ptime(day, time_duration(11, 59, 59)), 1},
        {24, ptime(day, time_duration(23, 59, 59)), ptime(date(2021, 3, 5), time_duration(0, 0, 0)), 2},
        {24, ptime(day, time_duration(0, 0, 0)), ptime(day, time_duration(23, 59, 59)), 1},
    };
    for (const PeriodCase& testCase : cases)
    {
        TestFolder caseFolder;
        // Must be set before the first entry, because that entry's time names the file and fixes
        // its period.
        clock.Set(testCase.first);
        auto writer = boost::make_shared<LogWriterClientFile>(
            Utf8ToWide(caseFolder.Path().string()), AppName, false, boost::none, 100, 30, compressor,
            [this]() { return clock.Now(); }, testCase.hours);
        writer->Write("one");
        clock.Set(testCase.second);
        writer->Write("two");
        const std::vector<std::string> names = caseFolder.Names();
        ASSERT_EQ(testCase.expectedFiles, names.size()) << testCase.first << " " << testCase.second;
        if (testCase.expectedFiles == 2)
        {
            // A file is named after the moment it was started, 05:59:59 in the first case, not
            // after the beginning of its period.
            EXPECT_EQ(Name(testCase.first), names[0]);
            EXPECT_EQ(Name(testCase.second), names[1]);
            EXPECT_EQ("two\n", caseFolder.Read(names[1]));
        }
    }
}

TEST_F(LogWriterClientFileTest, RestartInTheSamePeriodAppendsAndKeepsCounting)
{
    Options options;
    options.maxFileSize = 100;
    // Named two hours before Start, which is still the same day, and 90 bytes long with its line
    // end.
    folder.WriteFile(Name(Start - hours(2)), std::string(89, 'o') + "\n", ToTimeT(Start - hours(1)));
    auto writer = MakeWriter(options);
    writer->Initialize();
    ASSERT_TRUE(writer->IsOpen());
    // The count begins with the size found on disk; starting from zero would let the joined file
    // grow past its limit.
    EXPECT_EQ(90u, writer->GetCurrentSize());
    // Ten bytes with the line end bring the file to exactly 100, which is still allowed. The entry
    // after it no longer fits.
    writer->Write(std::string(9, 'n'));
    EXPECT_EQ(1u, folder.Names().size());
    EXPECT_EQ(std::string(89, 'o') + "\n" + std::string(9, 'n') + "\n", folder.Read(Name(Start - hours(2))));
    writer->Write("next");
    EXPECT_EQ(2u, folder.Names().size());
}

TEST_F(LogWriterClientFileTest, RestartInALaterPeriodLeavesTheOldFile)
{
    // Thirty hours before Start is 23:06:07 on 2 March, so the file belongs to an earlier period,
    // yet it is young enough to escape the age limit.
    folder.WriteFile(Name(Start - hours(30)), "old\n", ToTimeT(Start - hours(29)));
    auto writer = MakeWriter({});
    writer->Initialize();
    EXPECT_FALSE(writer->IsOpen());
    writer->Write("new");
    EXPECT_EQ((std::vector<std::string>{Name(Start - hours(30)), Name(Start)}), folder.Names());
    EXPECT_EQ("old\n", folder.Read(Name(Start - hours(30))));
}

// The period of a file is the one its name was made in: a file started a year ago is not the
// current one however recently it was written (or touched), and one of this period is, whatever
// its modification time; at start as when the first entry looks for another writer's file.
TEST_F(LogWriterClientFileTest, CurrentFileIsChosenByTheTimeInItsName)
{
    const struct
    {
        const char* label;
        ptime named;
        ptime modified;
        bool joined;
    } cases[] = {
        {"StartedAYearAgoWrittenNow", Start - hours(24 * 365), Start, false},
        {"StartedInThisPeriodWrittenAYearAgo", Start - hours(2), Start - hours(24 * 365), true},
    };
    for (const auto& c : cases)
    {
        // Plants the file either before Initialize or between Initialize and the first entry,
        // because the writer looks for a file to join at both points.
        for (const bool atStart : {true, false})
        {
            SCOPED_TRACE(std::string(c.label) + (atStart ? " at start" : " at the first entry"));
            if (atStart)
                folder.WriteFile(Name(c.named), "old\n", ToTimeT(c.modified));
            auto writer = MakeWriter({});
            writer->Initialize();
            if (!atStart)
                folder.WriteFile(Name(c.named), "old\n", ToTimeT(c.modified));
            writer->Write("entry");
            // Ends the writer's hold on the file before the contents are checked and the folder is
            // emptied.
            writer->Close();
            if (c.joined)
            {
                EXPECT_EQ(std::vector<std::string>{Name(c.named)}, folder.Names());
                EXPECT_EQ("old\nentry\n", folder.Read(Name(c.named)));
            }
            else
            {
                EXPECT_EQ((std::vector<std::string>{Name(c.named), Name(Start)}), folder.Names());
                EXPECT_EQ("old\n", folder.Read(Name(c.named)));
            }
            // All passes share the fixture's folder, and a file left behind would be found by the
            // next writer.
            for (const std::string& name : folder.Names())
                boost::filesystem::remove(folder.Path() / name);
        }
    }
}

TEST_F(LogWriterClientFileTest, TimeInANameIsReadWhole)
{
    EXPECT_EQ(Start, LogWriterClientFileBase::TimeInLogFileName(AppName, Name(Start)));
    EXPECT_EQ(Start, LogWriterClientFileBase::TimeInLogFileName(AppName, "app-2021-03-04T05-06-07Z.zip"));
    // Month 13, 30 February and hour 24 have the right shape but name no real time; the last two
    // names belong to another application or carry no time. The answer is a ptime that is not a
    // date, rather than an exception.
    for (const char* name : {"app-2021-13-04T05-06-07Z.log", "app-2021-02-30T05-06-07Z.log",
                             "app-2021-03-04T24-06-07Z.log", "other-2021-03-04T05-06-07Z.log", "app.log"})
    {
        EXPECT_TRUE(LogWriterClientFileBase::TimeInLogFileName(AppName, name).is_not_a_date_time()) << name;
    }
}

TEST_F(LogWriterClientFileTest, ArchiveOfTheCurrentPeriodIsNotReopened)
{
    const std::string archive = "app-2021-03-04T04-00-00Z.zip";
    // The time in the name lies in the current period, so a log file with this name would be
    // joined. An archive cannot take further lines and must be passed over.
    folder.WriteFile(archive, "PK", ToTimeT(Start - hours(1)));
    auto writer = MakeWriter({});
    writer->Initialize();
    EXPECT_FALSE(writer->IsOpen());
    writer->Write("entry");
    EXPECT_EQ("PK", folder.Read(archive));
    EXPECT_EQ("entry\n", folder.Read(Name(Start)));
}

TEST_F(LogWriterClientFileTest, RolloverKeepsTheNewestFilesWithinTheCount)
{
    Options options;
    options.maxFiles = 2;
    // With 8 bytes for each entry, a limit of 10 makes every entry after the first roll over, and
    // each rollover applies retention.
    options.maxFileSize = 10;
    // Started in a new period: start-up keeps the two newest, the first entry adds a third.
    folder.WriteFile(Name(Start - hours(72)), "a\n", ToTimeT(Start - hours(72)));
    folder.WriteFile(Name(Start - hours(48)), "b\n", ToTimeT(Start - hours(48)));
    folder.WriteFile(Name(Start - hours(30)), "c\n", ToTimeT(Start - hours(30)));
    auto writer = MakeWriter(options);
    writer->Initialize();
    EXPECT_EQ((std::vector<std::string>{Name(Start - hours(48)), Name(Start - hours(30))}), folder.Names());
    writer->Write("entry-1");
    EXPECT_EQ(3u, folder.Names().size());
    // Each rollover leaves the file just closed and the new one.
    writer->Write("entry-2");
    // Both older files are gone as well: the limit of 2 covers the file just closed together with
    // the new one.
    EXPECT_EQ((std::vector<std::string>{Name(Start), Name(Start + seconds(1))}), folder.Names());
    writer->Write("entry-3");
    EXPECT_EQ((std::vector<std::string>{Name(Start + seconds(1)), Name(Start + seconds(2))}), folder.Names());
    EXPECT_EQ("entry-3\n", folder.Read(Name(Start + seconds(2))));
}

TEST_F(LogWriterClientFileTest, RetentionSelectsByCountAndByWholeDaysOfAge)
{
    const ptime now = Start;
    auto file = [&](const char* name, const time_duration& age) {
        // The size is a dummy, as the cases turn on position in the list and age alone. A negative
        // age puts the file's time after now.
        return LogFileInfo{boost::filesystem::path(name), 1, now - age};
    };
    struct RetentionCase
    {
        std::vector<LogFileInfo> files;
        // The list is taken as running from oldest to newest: with three equal times and 2 to
        // keep, the front entry a is selected. Both 0 and -1 keep nothing, not even the newest
        // file, which is spared from the age limit but not from this one.
        int keep;
        // Age counts in whole days and must exceed the limit. With 30, an age of 744 hours is 31
        // days and selected, while 743 hours, or one second short of 744, still count as 30 days
        // and stay.
        int maxAgeDays;
        std::vector<std::string> expected;
    };
    const RetentionCase cases[] = {
        {{file("a", hours(1)), file("b", hours(1)), file("c", hours(1))}, 2, 30, {"a"}},
        {{file("a", hours(1)), file("b", hours(1))}, 0, 30, {"a", "b"}},
        {{file("a", hours(1)), file("b", hours(1))}, -1, 30, {"a", "b"}},
        {{file("a", hours(31 * 24)), file("b", hours(1))}, 10, 30, {"a"}},
        {{file("a", hours(31 * 24 - 1)), file("b", hours(1))}, 10, 30, {}},
        {{file("a", hours(31 * 24) - seconds(1)), file("b", hours(1))}, 10, 30, {}},
        // The newest file is never deleted for its age.
        {{file("a", hours(40 * 24))}, 10, 30, {}},
        {{file("a", hours(40 * 24)), file("b", hours(35 * 24))}, 10, 30, {"a"}},
        // A file from the future is not old.
        {{file("a", -hours(100 * 24)), file("b", hours(1))}, 10, 30, {}},
    };
    // The comparison includes the order of the result: files to delete come out in the order of
    // the input.
    for (const RetentionCase& testCase : cases)
    {
        std::vector<std::string> selected;
        for (const auto& path : LogWriterClientFileBase::SelectFilesToDelete(testCase.files, testCase.keep,
                                                                             testCase.maxAgeDays, now))
            selected.push_back(path.string());
        EXPECT_EQ(testCase.expected, selected) << testCase.files.size() << " keep " << testCase.keep;
    }
}

TEST_F(LogWriterClientFileTest, StartUpDeletesFilesOlderThanTheAgeLimit)
{
    folder.WriteFile(Name(Start - hours(40 * 24)), "x", ToTimeT(Start - hours(40 * 24)));
    folder.WriteFile(Name(Start - hours(31 * 24)), "y", ToTimeT(Start - hours(31 * 24)));
    folder.WriteFile(Name(Start - hours(10 * 24)), "z", ToTimeT(Start - hours(10 * 24)));
    // The count limit of 100 plays no part with three files, so the two that go, aged 40 and 31
    // days, go for their age.
    auto writer = MakeWriter({});
    writer->Initialize();
    EXPECT_EQ(std::vector<std::string>{Name(Start - hours(10 * 24))}, folder.Names());
}

TEST_F(LogWriterClientFileTest, ForeignFilesAreNeverListedOrDeleted)
{
    // Far beyond the age limit, so any of these files that got onto the list would be a candidate
    // for deletion.
    const std::time_t old = ToTimeT(Start - hours(400 * 24));
    // Names that differ from the writer's own only in case have dates of their own, so that they
    // stay separate files where names ignore case.
    const std::vector<std::string> foreign = {"other-2021-01-01T00-00-00Z.log", "app-2021-01-03T00-00-00Z.LOG",
                                              "app-2021-01-01T00-00-00Z.log.bak", "app-2021-01-04T00-00-00Z.Zip",
                                              "App-2021-01-05T00-00-00Z.log", "app.txt"};
    for (const std::string& name : foreign)
        folder.WriteFile(name, "foreign", old);
    // A folder rather than a file; it must be neither listed nor removed.
    boost::filesystem::create_directory(folder.Path() / "app-folder.log");
    folder.WriteFile("app-2021-01-01T00-00-00Z.log", "mine", old);
    folder.WriteFile("app-2021-01-02T00-00-00Z.zip", "mine", old);

    auto writer = MakeWriter({});
    const std::vector<LogFileInfo> listed = writer->ListLogFiles();
    // Both files were given the same modification time, so the expected order follows the times in
    // their names.
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ("app-2021-01-01T00-00-00Z.log", listed[0].path.filename().string());
    EXPECT_EQ("app-2021-01-02T00-00-00Z.zip", listed[1].path.filename().string());
    EXPECT_EQ(4u, listed[0].size);
    EXPECT_EQ(boost::posix_time::from_time_t(old), listed[0].time);

    // Keeping 0 files selects everything on the writer's list, so whatever is left afterwards was
    // not on it.
    writer->DeleteOldFiles(0, 30, Start);
    std::vector<std::string> expected = foreign;
    expected.push_back("app-folder.log");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, folder.Names());
}

// Names that merely start like the writer's own belong to someone else: they are never listed,
// taken as the current file or deleted, even when they are the newest in the folder.
class ForeignLogNameTest : public LogWriterClientFileTest, public ::testing::WithParamInterface<const char*>
{
};

// Follows one foreign name through the steps that could pick it up: recognition, joining at start,
// listing, deletion and the search made by the first entry.
TEST_P(ForeignLogNameTest, IsNeitherChosenNorDeleted)
{
    const std::string foreign = GetParam();
    EXPECT_FALSE(LogWriterClientFileBase::IsLogFileName(AppName, foreign));
    // The foreign file is one hour old and the writer's own two days, so a choice made by
    // modification time alone would fall on the foreign one.
    folder.WriteFile(foreign, "foreign\n", ToTimeT(Start - hours(1)));
    folder.WriteFile(Name(Start - hours(48)), "mine\n", ToTimeT(Start - hours(48)));
    auto writer = MakeWriter({});
    writer->Initialize();
    EXPECT_FALSE(writer->IsOpen());
    ASSERT_EQ(1u, writer->ListLogFiles().size());
    // Removes the writer's own old file, so that the final listing holds just the foreign file and
    // the one the entry starts.
    writer->DeleteOldFiles(0, 30, Start);
    writer->Write("entry");
    EXPECT_EQ("foreign\n", folder.Read(foreign));
    std::vector<std::string> expected = {foreign, Name(Start)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, folder.Names());
}

// The names break the pattern in different places: no timestamp, letters for digits, text after
// the Z, a second of one digit, a blank for the T, a doubled hyphen, no Z, and two endings.
INSTANTIATE_TEST_SUITE_P(Names, ForeignLogNameTest,
                         ::testing::Values("app-notes.log", "app-important-backup.log", "app-zzz.log",
                                           "app-zzzz-zz-zzTzz-zz-zzZ.log", "app-2021-03-04T05-06-07Z-copy.log",
                                           "app-2021-03-04T05-06-7Z.log", "app-2021-03-04 05-06-07Z.log",
                                           "app--2021-03-04T05-06-07Z.log", "app-2021-03-04T05-06-07.log",
                                           "app-2021-03-04T05-06-07Z.zip.log"));

TEST_F(LogWriterClientFileTest, OwnNamesAreRecognisedWhole)
{
    EXPECT_TRUE(LogWriterClientFileBase::IsLogFileName(AppName, Name(Start)));
    EXPECT_TRUE(LogWriterClientFileBase::IsLogFileName(AppName, "app-2021-03-04T05-06-07Z.zip"));
    // The application name must match in full: ap begins the file name, but a hyphen would have to
    // follow it.
    EXPECT_FALSE(LogWriterClientFileBase::IsLogFileName(L"ap", Name(Start)));
    EXPECT_FALSE(LogWriterClientFileBase::IsLogFileName(AppName, "app-2021-03-04T05-06-07Z.txt"));
}

// Two writers of one folder stand for two processes: the second joins the period's file, and
// its rollover, whose retention keeps no finished file, leaves the file the first still writes.
TEST_F(LogWriterClientFileTest, RetentionLeavesAFileThatAnotherWriterHasOpen)
{
    // With a limit of 64 the first two entries, 25 bytes each with their line ends, share one
    // file. The 101 bytes of the third make the second writer roll over, and that runs retention
    // while the first writer still has the old file open.
    Options options;
    options.maxFiles = 1;
    options.maxFileSize = 64;
    auto writing = MakeWriter(options);
    writing->Initialize();
    writing->Write("first of the writing one");
    // Written at the test clock's time, as the second writer sees it.
    boost::filesystem::last_write_time(folder.Path() / Name(Start), ToTimeT(Start));
    auto rolling = MakeWriter(options);
    rolling->Initialize();
    EXPECT_EQ(writing->GetCurrentPath(), rolling->GetCurrentPath());
    rolling->Write("entry of the rolling one");
    rolling->Write(std::string(100, 'x'));
    // The first writer goes by its own count, 25 + 26 = 51 bytes, which does not include what the
    // second one added, so it stays in the file.
    writing->Write("second of the writing one");
    writing->Close();
    rolling->Close();
    EXPECT_EQ((std::vector<std::string>{Name(Start), Name(Start + seconds(1))}), folder.Names());
    EXPECT_EQ("first of the writing one\nentry of the rolling one\nsecond of the writing one\n", folder.Read(Name(Start)));
    EXPECT_EQ(std::string(100, 'x') + "\n", folder.Read(Name(Start + seconds(1))));
}

TEST_F(LogWriterClientFileTest, MissingFolderListsNothing)
{
    auto writer = MakeWriter({});
    // Has to follow the construction of the writer, since the constructor creates a missing
    // folder. The listing then gives an empty result instead of an exception.
    boost::filesystem::remove_all(folder.Path());
    EXPECT_TRUE(writer->ListLogFiles().empty());
    boost::filesystem::create_directories(folder.Path());
}

TEST_F(LogWriterClientFileTest, FolderIsCreatedWithItsParents)
{
    const boost::filesystem::path nested = folder.Path() / "a" / "b";
    // The constructor alone makes both levels; neither Initialize nor Write is called.
    LogWriterClientFile writer(Utf8ToWide(nested.string()), AppName, false, boost::none, 2, 30, compressor,
                               [this]() { return clock.Now(); }, 24u);
    EXPECT_TRUE(boost::filesystem::is_directory(nested));
}

TEST_F(LogWriterClientFileTest, FolderThatCannotBeCreatedFailsTheConstruction)
{
    // A plain file in the place of a parent folder makes the creation below it fail.
    folder.WriteFile("file", "x");
    const boost::filesystem::path blocked = folder.Path() / "file" / "logs";
    try
    {
        LogWriterClientFile writer(Utf8ToWide(blocked.string()), AppName, false, boost::none, 2, 30, compressor,
                                   [this]() { return clock.Now(); }, 24u);
        FAIL() << "no exception";
    }
    catch (const FilesystemException& error)
    {
        const boost::filesystem::path* path = boost::get_error_info<TagErrorPath>(error);
        ASSERT_NE(nullptr, path);
        // The reported path is the folder that was asked for, not the file that stands in its way.
        EXPECT_EQ(blocked, *path);
        EXPECT_NE(nullptr, boost::get_error_info<TagErrorCode>(error));
    }
}

TEST_F(LogWriterClientFileTest, FailedCreationIsReportedAndRetriedAtTheNextEntry)
{
    auto writer = MakeWriter({});
    // Removed behind the writer's back, so the failure comes when the first entry tries to create
    // its file.
    boost::filesystem::remove_all(folder.Path());
    try
    {
        writer->Write("lost");
        FAIL() << "no exception";
    }
    catch (const FilesystemException& error)
    {
        const boost::system::error_code* code = boost::get_error_info<TagErrorCode>(error);
        ASSERT_NE(nullptr, code);
        // Compares with a portable condition rather than a raw number, so the check holds for
        // system codes of different platforms.
        EXPECT_EQ(boost::system::errc::no_such_file_or_directory, *code);
        const boost::filesystem::path* path = boost::get_error_info<TagErrorPath>(error);
        ASSERT_NE(nullptr, path);
        EXPECT_EQ(folder.Path() / Name(Start), *path);
    }
    EXPECT_FALSE(writer->IsOpen());
    boost::filesystem::create_directories(folder.Path());
    // The failed attempt leaves nothing behind that blocks the next one: with the clock unmoved,
    // the file gets the very name that failed before. The lost entry is not written later.
    writer->Write("kept");
    EXPECT_EQ("kept\n", folder.Read(Name(Start)));
}

TEST_F(LogWriterClientFileTest, FinishedFilesGoToTheCompressorAndItsCallbackAppliesRetention)
{
    Options options;
    options.compress = true;
    options.maxFiles = 2;
    options.maxFileSize = 10;
    folder.WriteFile(Name(Start - hours(72)), "a\n", ToTimeT(Start - hours(72)));
    folder.WriteFile("app-2021-03-02T00-00-00Z.zip", "PK", ToTimeT(Start - hours(50)));
    auto writer = MakeWriter(options);
    writer->Initialize();
    // Start-up hands over the older log file but not the archive.
    ASSERT_EQ(1u, compressor->jobs.size());
    EXPECT_EQ(folder.Path() / Name(Start - hours(72)), compressor->jobs[0].path);

    writer->Write("entry-1");
    // Gives the log file a time unlike that of a freshly made archive, so the check further down
    // can tell whether the archive took it over.
    boost::filesystem::last_write_time(folder.Path() / Name(Start), ToTimeT(Start - hours(3)));
    writer->Write("entry-2");
    ASSERT_EQ(2u, compressor->jobs.size());
    EXPECT_EQ(folder.Path() / Name(Start), compressor->jobs[1].path);
    // Nothing is deleted before compression is done.
    EXPECT_EQ(4u, folder.Names().size());

    // The compressor made an archive: it takes the log file's time, then retention runs.
    const boost::filesystem::path archive = folder.Path() / "app-2021-03-04T05-06-07Z.zip";
    folder.WriteFile(archive.filename().string(), "PK");
    // The log file is gone by the time the callback runs, so the writer must have noted its
    // modification time when it handed the file over.
    boost::filesystem::remove(folder.Path() / Name(Start));
    compressor->jobs[1].callback(archive, boost::system::error_code());
    EXPECT_EQ(ToTimeT(Start - hours(3)), boost::filesystem::last_write_time(archive));
    // Retention counts archives and log files together: the new archive and the current log file
    // make up the 2, and both older files go.
    EXPECT_EQ((std::vector<std::string>{"app-2021-03-04T05-06-07Z.zip", Name(Start + seconds(1))}), folder.Names());

    // Once the writer is gone the callback does nothing, and the compressor was stopped.
    const CompletionCallback late = compressor->jobs[0].callback;
    // Destroys the writer while the compressor still holds callbacks. A late one must notice that
    // its writer is gone and leave the folder as it is.
    writer.reset();
    EXPECT_TRUE(compressor->stopped);
    late(folder.Path() / "app-2021-03-01T05-06-07Z.zip", boost::system::error_code());
    EXPECT_EQ(2u, folder.Names().size());
}

} // namespace
