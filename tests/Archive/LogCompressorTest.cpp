/*
 * Tests LogCompressor: a log becomes a zip beside it and is removed, failed attempts are repeated
 * after a pause, and jobs run in order on a worker thread. Many tests put files in a TestFolder,
 * use the compressor in an inner block, then check the Recorder and the names left in the folder.
 * Leaving the block destroys the compressor, which first finishes the queued jobs unless Stop was
 * called, so the checks need no wait of their own.
 */
#include "Archive/LogCompressor.h"

#include "Archive/ArchiveTestSupport.h"
#include "Archive/LogCompressorTestSupport.h"
#include "Support/TestFolder.h"

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using boost::system::error_code;
using Torvex::Archive::CompletionCallback;
using Torvex::Archive::LogCompressor;
using namespace ArchiveTest;
using namespace Torvex::Test;

error_code Generic(int value)
{
    return error_code(value, boost::system::generic_category());
}

// The thread id lets a test tell the worker from its own thread.
struct Completion
{
    fs::path path;
    error_code outcome;
    boost::thread::id thread;
};

// Collects what the worker reports; read after the compressor is gone or after WaitFor.
class Recorder
{
public:
    // The returned function points back at this recorder, so the recorder must outlive the
    // compressor. Several jobs can share one recorder, whose list then shows the order of
    // completion.
    CompletionCallback Callback()
    {
        return [this](const fs::path& path, const error_code& outcome) {
            std::lock_guard<std::mutex> guard(mutex_);
            completions_.push_back(Completion{path, outcome, boost::this_thread::get_id()});
            changed_.notify_all();
        };
    }

    void WaitFor(std::size_t count)
    {
        // The bound only keeps a lost job from hanging the suite.
        std::unique_lock<std::mutex> guard(mutex_);
        // Gives no sign of a timeout; the tests notice one by the number of completions.
        changed_.wait_for(guard, std::chrono::minutes(1), [&] { return completions_.size() >= count; });
    }

    std::vector<Completion> Completions()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Returns a copy made under the lock, which stays valid whatever the worker adds later.
        return completions_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Completion> completions_;
};

// Records every pause instead of waiting; `action` may change the files between two attempts.
struct PauseRecorder
{
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void(std::size_t)> action;

    // The function runs on the worker and takes no lock, so `pauses` is to be read only after the
    // compressor is gone.
    LogCompressor::PauseFunction Function()
    {
        return [this](std::chrono::milliseconds pause) {
            pauses.push_back(pause);
            if (action)
            {
                // The pause is stored first, so the action sees 1 at the first pause, 2 at the
                // second.
                action(pauses.size());
            }
        };
    }
};

class LogCompressorTest : public ::testing::Test
{
protected:
    TestFolder folder;
    Recorder recorder;
    PauseRecorder pause;
};

TEST_F(LogCompressorTest, ALogFileBecomesAnArchiveBesideIt)
{
    const std::string text = LogText(100000);
    const fs::path log = folder.WriteFile("app-2021-03-04T05-06-07Z.log", text);
    // The log is removed once it is compressed, so a second copy is kept to compare the archive
    // with.
    const fs::path original = folder.WriteFile("original", text);
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(log, recorder.Callback());
    }
    const fs::path archive = folder.Path() / "app-2021-03-04T05-06-07Z.zip";
    const std::vector<Completion> completions = recorder.Completions();
    ASSERT_EQ(1u, completions.size());
    EXPECT_EQ(archive, completions[0].path);
    EXPECT_FALSE(completions[0].outcome) << completions[0].outcome.message();
    EXPECT_TRUE(pause.pauses.empty());

    EXPECT_EQ((std::vector<std::string>{"app-2021-03-04T05-06-07Z.zip", "original"}), folder.Names());
    const std::vector<ZipEntry> entries = ReadZipEntries(archive);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("app-2021-03-04T05-06-07Z.log", entries[0].name);
    EXPECT_EQ("", ReaderComplaint(archive));
    EXPECT_TRUE(ReaderReadsSame(archive, "app-2021-03-04T05-06-07Z.log", original));
}

TEST(LogCompressorArchivePath, ReplacesTheExtensionOrAppendsOne)
{
    // Only the last extension is replaced: `app.old.log` keeps its `.old`. A name without one gets
    // `.zip` appended.
    const std::pair<const char*, const char*> cases[] = {
        {"/logs/app-2021-03-04T05-06-07Z.log", "/logs/app-2021-03-04T05-06-07Z.zip"},
        {"/logs/app.old.log", "/logs/app.old.zip"},
        {"/logs/app", "/logs/app.zip"},
        {"relative/app.txt", "relative/app.zip"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(fs::path(c.second), LogCompressor::MakeArchivePath(c.first)) << c.first;
    }
}

TEST_F(LogCompressorTest, AMissingLogFileIsReportedOnceAndNothingIsCreated)
{
    const fs::path log = folder.Path() / "gone.log";
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(log, recorder.Callback());
    }
    const std::vector<Completion> completions = recorder.Completions();
    ASSERT_EQ(1u, completions.size());
    // Here the log's own path is reported, as there is no archive to speak of; after repeated
    // failures it is the archive's path.
    EXPECT_EQ(log, completions[0].path);
    EXPECT_EQ(Generic(ENOENT), completions[0].outcome);
    EXPECT_TRUE(folder.Names().empty());
    // A missing log is final: no pause means no further attempt.
    EXPECT_TRUE(pause.pauses.empty());
}

TEST_F(LogCompressorTest, EveryAttemptFailingKeepsTheLogAndLeavesNoArchive)
{
    // `make` creates the unusable log inside the folder it is given and returns its path.
    struct Case
    {
        const char* label;
        std::function<fs::path(const TestFolder&)> make;
        error_code expected;
    };
    // A folder named like a log serves on every platform; the cases that depend on the system are
    // added below.
    std::vector<Case> cases = {{"a folder",
                                [](const TestFolder& f) {
                                    const fs::path log = f.Path() / "folder.log";
                                    fs::create_directory(log);
                                    return log;
                                },
                                Generic(EISDIR)}};
    for (const UnusableLogFile& file : PlatformUnusableLogFiles())
    {
        cases.push_back({file.label, file.make, file.expected});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case has its own folder and recorders, so names and counts do not carry over from
        // the one before.
        TestFolder caseFolder;
        Recorder caseRecorder;
        PauseRecorder casePause;
        const fs::path log = c.make(caseFolder);
        {
            LogCompressor compressor(casePause.Function());
            compressor.Compress(log, caseRecorder.Callback());
        }
        const std::vector<Completion> completions = caseRecorder.Completions();
        ASSERT_EQ(1u, completions.size());
        EXPECT_EQ(LogCompressor::MakeArchivePath(log), completions[0].path);
        EXPECT_EQ(c.expected, completions[0].outcome) << completions[0].outcome.message();
        // Exactly three pauses of 300 ms, recorded but not slept, which spares the suite 0.9
        // seconds a case.
        EXPECT_EQ(std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(300)), casePause.pauses);
        // The log is the only name left, so a failed attempt leaves no partial archive behind.
        EXPECT_EQ(std::vector<std::string>{log.filename().string()}, caseFolder.Names());
    }
}

TEST_F(LogCompressorTest, AFolderInTheArchivesPlaceIsLeftAlone)
{
    const fs::path log = folder.WriteFile("app.log", "entries\n");
    const fs::path blocking = folder.Path() / "app.zip";
    // A folder of that name keeps the archive file from being created, so each attempt fails.
    fs::create_directories(blocking);
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(log, recorder.Callback());
    }
    const std::vector<Completion> completions = recorder.Completions();
    ASSERT_EQ(1u, completions.size());
    EXPECT_EQ(Generic(EISDIR), completions[0].outcome);
    EXPECT_EQ(3u, pause.pauses.size());
    // The folder is empty, so a plain remove meant for a failed archive would delete it; this
    // checks that the clean-up leaves it.
    EXPECT_TRUE(fs::is_directory(blocking));
    EXPECT_TRUE(fs::exists(log));
}

TEST_F(LogCompressorTest, AnAttemptAfterAFailureCanSucceed)
{
    const fs::path log = folder.WriteFile("app.log", LogText(20000));
    const fs::path blocking = folder.Path() / "app.zip";
    fs::create_directories(blocking);
    // The obstacle goes during the second pause, so the attempt after it is the first that can
    // succeed, and exactly two pauses are expected.
    pause.action = [&](std::size_t count) {
        if (count == 2)
        {
            fs::remove(blocking);
        }
    };
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(log, recorder.Callback());
    }
    const std::vector<Completion> completions = recorder.Completions();
    ASSERT_EQ(1u, completions.size());
    EXPECT_FALSE(completions[0].outcome) << completions[0].outcome.message();
    EXPECT_EQ(2u, pause.pauses.size());
    EXPECT_EQ(std::vector<std::string>{"app.zip"}, folder.Names());
    EXPECT_EQ("", ReaderComplaint(blocking));
}

TEST_F(LogCompressorTest, ALogFileDeletedBetweenAttemptsEndsWithNoArchive)
{
    const fs::path log = folder.WriteFile("app.log", "entries\n");
    fs::create_directories(folder.Path() / "app.zip");
    // The first pause removes both the log and the obstacle, so the next attempt could create an
    // archive but has nothing to put in it. Were there another pause, removing a missing path
    // would do nothing.
    pause.action = [&](std::size_t) {
        fs::remove(log);
        fs::remove(folder.Path() / "app.zip");
    };
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(log, recorder.Callback());
    }
    const std::vector<Completion> completions = recorder.Completions();
    ASSERT_EQ(1u, completions.size());
    EXPECT_EQ(Generic(ENOENT), completions[0].outcome);
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(LogCompressorTest, JobsRunInOrderOnOneWorkerAndAJobAfterTheQueueRanEmptyStillRuns)
{
    const fs::path first = folder.WriteFile("a.log", "a\n");
    const fs::path second = folder.WriteFile("b.log", "b\n");
    const fs::path third = folder.WriteFile("c.log", "c\n");
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(first, recorder.Callback());
        compressor.Compress(second, recorder.Callback());
        // Lets the queue run empty, so that the third job meets a compressor with nothing left to
        // do.
        recorder.WaitFor(2);
        compressor.Compress(third, recorder.Callback());
    }
    const std::vector<Completion> completions = recorder.Completions();
    ASSERT_EQ(3u, completions.size());
    EXPECT_EQ(folder.Path() / "a.zip", completions[0].path);
    EXPECT_EQ(folder.Path() / "b.zip", completions[1].path);
    EXPECT_EQ(folder.Path() / "c.zip", completions[2].path);
    // Only the first two jobs were queued together and must share a thread. The third need only
    // run on some thread other than the test's.
    EXPECT_EQ(completions[0].thread, completions[1].thread);
    for (const Completion& completion : completions)
    {
        EXPECT_FALSE(completion.outcome);
        EXPECT_NE(boost::this_thread::get_id(), completion.thread);
    }
    EXPECT_EQ((std::vector<std::string>{"a.zip", "b.zip", "c.zip"}), folder.Names());
}

TEST_F(LogCompressorTest, StopFinishesTheJobInProgressAndDropsTheRest)
{
    const fs::path first = folder.WriteFile("a.log", "a\n");
    const fs::path second = folder.WriteFile("b.log", "b\n");
    const fs::path third = folder.WriteFile("c.log", "c\n");
    // `inCallback` tells the test that the first job is in progress, and `release` holds it there.
    // Without this hold the second job could finish before Stop is called.
    std::promise<void> inCallback;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Plain bools are enough, as they are read only after the compressor, and with it the worker,
    // is gone.
    bool secondCalled = false;
    bool thirdCalled = false;
    {
        LogCompressor compressor(pause.Function());
        compressor.Compress(first, [&](const fs::path&, const error_code&) {
            inCallback.set_value();
            released.wait();
        });
        compressor.Compress(second, [&](const fs::path&, const error_code&) { secondCalled = true; });
        inCallback.get_future().wait();
        // The first callback is still blocked here, so a Stop that waited for the job in progress
        // would hang the test.
        compressor.Stop();
        // A job handed over after Stop is dropped like the queued one: no callback and no archive.
        compressor.Compress(third, [&](const fs::path&, const error_code&) { thirdCalled = true; });
        // Must come before the block ends, because the destructor waits for the worker, which
        // waits for this.
        release.set_value();
    }
    EXPECT_FALSE(secondCalled);
    EXPECT_FALSE(thirdCalled);
    // The first archive was complete before its callback ran; the dropped jobs leave their logs as
    // they were.
    EXPECT_EQ((std::vector<std::string>{"a.zip", "b.log", "c.log"}), folder.Names());
}

TEST_F(LogCompressorTest, AThrowingCallbackDoesNotStopTheWorker)
{
    const fs::path first = folder.WriteFile("a.log", "a\n");
    const fs::path second = folder.WriteFile("b.log", "b\n");
    {
        LogCompressor compressor(pause.Function());
        // An exception that left the worker's thread function would end the whole process, so it
        // has to be caught around the callback.
        compressor.Compress(first, [](const fs::path&, const error_code&) { throw std::runtime_error("callback"); });
        compressor.Compress(second, recorder.Callback());
    }
    // Only the second job reports here, which shows that the worker went on after the exception.
    ASSERT_EQ(1u, recorder.Completions().size());
    EXPECT_EQ((std::vector<std::string>{"a.zip", "b.zip"}), folder.Names());
}

TEST_F(LogCompressorTest, TheLastOwnerMayLetGoInsideACallback)
{
    const fs::path log = folder.WriteFile("a.log", "a\n");
    std::mutex mutex;
    auto compressor = std::make_shared<LogCompressor>(pause.Function());
    // A second owner, which the callback takes over; the test gives up its own reference below.
    std::shared_ptr<LogCompressor> held = compressor;
    std::promise<void> testLetGo;
    std::shared_future<void> testLetGoSeen = testLetGo.get_future().share();
    std::promise<void> done;
    compressor->Compress(log, [&](const fs::path&, const error_code&) {
        // Waits until the test has let go, as otherwise the reset below would not release the last
        // reference.
        testLetGoSeen.wait();
        std::shared_ptr<LogCompressor> last;
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Moves the reference into a local, so the compressor is destroyed after the mutex has
            // been released.
            last.swap(held);
        }
        last.reset(); // destroys the compressor on its own worker
        // Reached only when the destructor has returned; one that waited for its own thread would
        // not get here.
        done.set_value();
    });
    compressor.reset();
    testLetGo.set_value();
    // The test holds no compressor any more whose destructor would wait for the worker, so this
    // wait keeps the locals alive while the callback uses them.
    done.get_future().wait();
    EXPECT_EQ(std::vector<std::string>{"a.zip"}, folder.Names());
}

TEST(LogCompressorLifetime, DestroyingAnIdleCompressorStartsNothing)
{
    PauseRecorder pause;
    LogCompressor compressor(pause.Function());
    // Stop has to work without any job and more than once; the destructor then runs on a
    // compressor already stopped.
    compressor.Stop();
    compressor.Stop();
}

} // namespace
