/*
 * Runs the log writer with the real compressor and checks the folder after one rollover. When an
 * entry no longer fits, the writer starts a new file and hands the closed one to
 * ObservedCompressor, which forwards it to LogCompressor. The completion runs the writer's
 * callback, stores the outcome and wakes WaitFor. The test has to wait for that before it looks at
 * the archive, because compression does not run on its own thread.
 */
#include "Archive/LogCompressor.h"
#include "Support/TestFolder.h"
#include "Logging/LogWriterClientFile.h"

#include "Archive/ArchiveTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

namespace fs = boost::filesystem;
using boost::system::error_code;
using namespace ArchiveTest;
using namespace Torvex::Test;
using Torvex::Archive::CompletionCallback;
using Torvex::Archive::ILogCompressor;
using Torvex::Archive::LogCompressor;
using Torvex::Logging::LogWriterClientFile;

// The real compressor, with word to the test once the writer's own callback has run.
class ObservedCompressor : public ILogCompressor
{
public:
    void Compress(const fs::path& logFile, CompletionCallback callback) override
    {
        // The callback is captured by value, as the job may run after this call has returned. It
        // is called before the mutex is taken, so the writer's code does not run under the test's
        // lock.
        compressor_.Compress(logFile, [this, callback](const fs::path& archive, const error_code& outcome) {
            callback(archive, outcome);
            std::lock_guard<std::mutex> guard(mutex_);
            outcomes_.push_back(outcome);
            done_.notify_all();
        });
    }

    void Stop() override { compressor_.Stop(); }

    std::vector<error_code> WaitFor(std::size_t count)
    {
        // The bound only keeps a broken hand-off from hanging the suite.
        std::unique_lock<std::mutex> guard(mutex_);
        // The predicate is tested before the first wait, so an outcome that came earlier is not
        // missed. After a timeout the list is shorter than `count`, which is why the caller checks
        // its size.
        done_.wait_for(guard, std::chrono::minutes(1), [&] { return outcomes_.size() >= count; });
        return outcomes_;
    }

private:
    // Guards `outcomes_`, which the worker fills and the test reads.
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<error_code> outcomes_;
    // Last, so that its worker has ended before the members above go.
    LogCompressor compressor_;
};

TEST(LogCompressionEndToEnd, ARolloverLeavesAZipBesideTheClosedFile)
{
    TestFolder folder;
    const fs::path logFolder = folder.Path() / "Log";
    const boost::posix_time::ptime now(boost::gregorian::date(2021, 3, 4), boost::posix_time::time_duration(5, 6, 7));
    // Some hours before the writer's clock, so the time found on the archive can only have come
    // from the closed file.
    const std::time_t closedFileTime = 1614800000;

    auto compressor = boost::make_shared<ObservedCompressor>();
    auto writer = boost::make_shared<LogWriterClientFile>(logFolder.wstring(), L"quorvel", true,
                                                          boost::optional<std::uint64_t>(100), 5, 30, compressor,
                                                          [now] { return now; }, boost::optional<unsigned int>(24));
    writer->Initialize();
    // 29 and 30 characters, each with a newline, make 61 bytes: both fit under the limit of 100,
    // but 61 more do not.
    const std::string firstEntries[] = {"first entry of the first file", "second entry of the first file"};
    for (const std::string& entry : firstEntries)
    {
        writer->Write(entry);
    }
    const fs::path closed = writer->GetCurrentPath();
    // Must follow the last write to this file, which would change the time again, and come before
    // the rollover that hands the file over.
    fs::last_write_time(closed, closedFileTime);

    writer->Write(std::string(60, 'x')); // does not fit in 100 bytes: a new file starts
    const fs::path current = writer->GetCurrentPath();
    ASSERT_NE(closed, current);

    const std::vector<error_code> outcomes = compressor->WaitFor(1);
    ASSERT_EQ(1u, outcomes.size());
    EXPECT_FALSE(outcomes[0]) << outcomes[0].message();

    // Works on a copy, since replace_extension changes the path it is called on.
    const fs::path archive = fs::path(closed).replace_extension(".zip");
    // A directory iterator has no fixed order, so the names are sorted first. The closed log must
    // be gone, leaving its archive and the current file.
    EXPECT_EQ((std::vector<std::string>{archive.filename().string(), current.filename().string()}),
              [&] {
                  std::vector<std::string> names;
                  for (const fs::directory_entry& entry : fs::directory_iterator(logFolder))
                  {
                      names.push_back(entry.path().filename().string());
                  }
                  std::sort(names.begin(), names.end());
                  return names;
              }());
    EXPECT_EQ(closedFileTime, fs::last_write_time(archive));

    const std::vector<ZipEntry> entries = ReadZipEntries(archive);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(closed.filename().string(), entries[0].name);
    // Compares the whole extra block, so the time field must be there and nothing else beside it.
    EXPECT_EQ(ExpectedTimeField(closedFileTime), entries[0].localExtra);
    EXPECT_EQ("", ReaderComplaint(archive));
    EXPECT_EQ(firstEntries[0] + "\n" + firstEntries[1] + "\n", ReaderExtract(archive, closed.filename().string()));

    writer.reset();
}

} // namespace
