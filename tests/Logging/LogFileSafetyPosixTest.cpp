// The log writer writes only its own files in a folder of its own: no link is followed to
// someone else's file or folder, no folder that another user controls is used, and writers of
// several processes on one folder lose no entry of each other's.

#include "Logging/LogWriterClientFile.h"

#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/StringConversion.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Logging;
using Torvex::Test::TestFolder;
using boost::posix_time::hours;
using boost::posix_time::ptime;

// The number also stands as text in the expected reasons "belongs to user 65534", so both must
// change together.
constexpr uid_t OtherUser = 65534;
const std::wstring SafetyAppName = L"app";

ptime Now()
{
    return LogWriterClientFileBase::CurrentUtcSecond();
}

std::string Name(const ptime& time)
{
    return WideToUtf8(LogWriterClientFileBase::MakeLogFileName(SafetyAppName, time));
}

boost::shared_ptr<LogWriterClientFile> MakeWriter(const boost::filesystem::path& folder, int maxFiles = 2)
{
    return boost::make_shared<LogWriterClientFile>(Utf8ToWide(folder.string()), SafetyAppName, false, boost::none, maxFiles,
                                                   30, nullptr, LogWriterClientFileBase::Clock(), 24u);
}

// A file named like the current log file that is a link to someone else's file.
TEST(LogFileSafetyPosixTest, LinkNamedLikeTheCurrentLogIsNeitherFollowedNorDeleted)
{
    TestFolder folder;
    const boost::filesystem::path logs = folder.Path() / "logs";
    const boost::filesystem::path victim = folder.WriteFile("victim", "victim\n");
    boost::filesystem::create_directory(logs);
    ::chmod(logs.c_str(), 0700);
    // Two links are planted: one with a name an hour old, which the writer could go on with, and
    // one 24 * 400 hours old, which retention could pick for deletion.
    const boost::filesystem::path link = logs / Name(Now() - hours(1));
    boost::filesystem::create_symlink(victim, link);
    boost::filesystem::create_symlink(victim, logs / Name(Now() - hours(24 * 400)));

    auto writer = MakeWriter(logs, 0);
    writer->Initialize();
    writer->Write("entry");
    writer->Close();

    EXPECT_EQ("victim\n", folder.Read("victim"));
    EXPECT_TRUE(boost::filesystem::is_symlink(link));
    EXPECT_TRUE(boost::filesystem::is_symlink(logs / Name(Now() - hours(24 * 400))));
    EXPECT_NE(link, writer->GetCurrentPath());
    EXPECT_FALSE(boost::filesystem::is_symlink(writer->GetCurrentPath()));
    // Read takes a path relative to the test folder, so the writer's full path is cut down to that
    // form first.
    EXPECT_EQ("entry\n", folder.Read(writer->GetCurrentPath().lexically_relative(folder.Path())));
}

// A log folder that is not the user's own to write: the writer refuses it before it writes
// or creates anything.
struct RefusedFolderCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Prepares the folder `root`; the writer's folder is root/Torvex/Log/app.
    std::function<void(const boost::filesystem::path& root)> prepare;
    // What the refusal says.
    const char* reason;
    // Set for the cases that call Chown: giving a folder to another user needs root, so other
    // users skip them.
    bool needsRoot;
};

class RefusedLogFolderTest : public ::testing::TestWithParam<RefusedFolderCase>
{
};

TEST_P(RefusedLogFolderTest, NothingIsCreatedOrWritten)
{
    const RefusedFolderCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
    {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    TestFolder folder;
    const boost::filesystem::path root = folder.Path() / "data";
    const boost::filesystem::path elsewhere = folder.Path() / "elsewhere";
    boost::filesystem::create_directories(root);
    // Must exist before prepare runs, because one case links the log folder to it.
    boost::filesystem::create_directories(elsewhere);
    c.prepare(root);
    const boost::filesystem::path logs = root / "Torvex" / "Log" / "app";
    try
    {
        // FAIL leaves the test by returning, not by throwing, so the handler below cannot mistake
        // it for the refusal.
        MakeWriter(logs)->Write("entry");
        FAIL() << "the folder was used";
    }
    catch (const FilesystemException& error)
    {
        // The pointer is null when the exception carries no message, so the assertion has to come
        // before the text is searched.
        const std::string* message = boost::get_error_info<TagErrorMessage>(error);
        ASSERT_NE(nullptr, message);
        EXPECT_NE(std::string::npos, message->find(c.reason)) << *message;
    }
    // The walk does not descend into linked folders, and symlink_status looks at the entry itself,
    // so a link is not taken for the file it leads to. Folders made by prepare are allowed; a
    // regular file anywhere is a failure.
    for (boost::filesystem::recursive_directory_iterator entry(folder.Path()), end; entry != end; ++entry)
    {
        boost::system::error_code ignored;
        EXPECT_FALSE(boost::filesystem::is_regular_file(entry->symlink_status(ignored))) << entry->path();
    }
    // Also catches a new subfolder here, which the search for regular files lets pass.
    EXPECT_TRUE(boost::filesystem::is_empty(elsewhere));
}

void Chown(const boost::filesystem::path& path)
{
    // lchown changes a link itself instead of its target, and a group of -1 leaves the group as it
    // is. The assertion returns from this helper only, not from the test that called it.
    ASSERT_EQ(0, ::lchown(path.c_str(), OtherUser, static_cast<gid_t>(-1))) << path;
}

// The cases set modes with chmod because it is not subject to the umask, so the exact mode can be
// expected in the refusal. Paths next to root are reached through root.parent_path(), which is the
// test folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLogFolderTest,
    ::testing::Values(
        RefusedFolderCase{"LogFolderIsALink",
                          [](const boost::filesystem::path& root) {
                              boost::filesystem::create_directories(root / "Torvex" / "Log");
                              boost::filesystem::create_directory_symlink(root.parent_path() / "elsewhere",
                                                                          root / "Torvex" / "Log" / "app");
                          },
                          "the log folder is a link", false},
        RefusedFolderCase{"LogFolderWritableByOthers",
                          [](const boost::filesystem::path& root) {
                              boost::filesystem::create_directories(root / "Torvex" / "Log" / "app");
                              ::chmod((root / "Torvex" / "Log" / "app").c_str(), 0777);
                          },
                          "writable by group or others (mode 0777)", false},
        RefusedFolderCase{"ParentWritableByGroup",
                          [](const boost::filesystem::path& root) { ::chmod(root.c_str(), 0770); },
                          "writable by group or others (mode 0770)", false},
        RefusedFolderCase{"LinkedParentOfAnotherUser",
                          [](const boost::filesystem::path& root) {
                              // The link in root belongs to the user who runs the test and only
                              // its target to someone else, so the refusal has to come from
                              // looking at the folder behind the link.
                              const boost::filesystem::path other = root.parent_path() / "other";
                              boost::filesystem::create_directories(other);
                              Chown(other);
                              boost::filesystem::create_directory_symlink(other, root / "Torvex");
                          },
                          "belongs to user 65534", true},
        RefusedFolderCase{"DataFolderOfAnotherUser", [](const boost::filesystem::path& root) { Chown(root); },
                          "belongs to user 65534", true},
        RefusedFolderCase{"LogFolderOfAnotherUser",
                          [](const boost::filesystem::path& root) {
                              boost::filesystem::create_directories(root / "Torvex" / "Log" / "app");
                              // Only the last folder changes hands; the parents still belong to
                              // the user who runs the test.
                              Chown(root / "Torvex" / "Log" / "app");
                          },
                          "belongs to user 65534", true}),
    [](const ::testing::TestParamInfo<RefusedFolderCase>& param) { return std::string(param.param.name); });

// Runs `body` in a child process; the child's exit status is 0 when it returned.
pid_t StartChild(const std::function<void()>& body)
{
    // Both processes continue from here. The parent gets the child's id, or -1 when the fork
    // failed, which the callers check before they wait for it.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Stays 1 when body throws. The child then ends through _exit, so it neither returns into
        // the test runner nor runs the exit handlers it inherited from the parent.
        int result = 1;
        try
        {
            body();
            result = 0;
        }
        catch (...)
        {
        }
        ::_exit(result);
    }
    return child;
}

void ExpectSuccess(pid_t child)
{
    int status = 0;
    // Blocks until this child has ended. A child killed by a signal fails the check below as well,
    // because WIFEXITED is false for it; on Linux an exit status of 1 is printed as 256.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Every line of every file in the folder.
std::multiset<std::string> Entries(const boost::filesystem::path& folder)
{
    // A multiset keeps repeated lines, so a count of 1 rules out both a lost entry (0) and one
    // written twice (2).
    std::multiset<std::string> entries;
    for (const boost::filesystem::directory_entry& entry : boost::filesystem::directory_iterator(folder))
    {
        std::ifstream stream(entry.path().string(), std::ios::binary);
        for (std::string line; std::getline(stream, line);)
            entries.insert(line);
    }
    return entries;
}

// A pipe whose ends close with it.
class Pipe
{
public:
    // The pipe has to be made before the fork, so that parent and child hold ends of the same one.
    Pipe() { EXPECT_EQ(0, ::pipe(ends_)); }
    ~Pipe()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // The byte stays in the pipe until it is read, so a signal sent before the other side waits is
    // not lost.
    void Signal() const { EXPECT_EQ(1, ::write(ends_[1], "x", 1)); }
    void Wait() const
    {
        char byte = 0;
        // Blocks until a byte arrives and takes it out, so one Signal releases one Wait.
        EXPECT_EQ(1, ::read(ends_[0], &byte, 1));
    }

private:
    int ends_[2] = {-1, -1};
};

// One process still writes the period's file when another one's rollover applies retention,
// which keeps no finished file: the file in use stays, and so do its entries.
TEST(LogFileSafetyPosixTest, RetentionLeavesAFileThatAnotherProcessWrites)
{
    TestFolder folder;
    const boost::filesystem::path logs = folder.Path() / "logs";
    auto makeWriter = [&]() {
        // The 64 is what brings on the rollover. With their line ends the first entries of the two
        // processes take 29 + 29 = 58 bytes and still fit; the entry of 100 characters does not.
        return boost::make_shared<LogWriterClientFile>(Utf8ToWide(logs.string()), SafetyAppName, false, std::uint64_t{64}, 1,
                                                       30, nullptr, LogWriterClientFileBase::Clock(), 24u);
    };
    const Pipe started;
    const Pipe resume;
    const pid_t writing = StartChild([&]() {
        auto writer = makeWriter();
        writer->Initialize();
        writer->Write("first of the writing process");
        // Sent only after the first write, so the file is in use before the rolling process
        // starts.
        started.Signal();
        resume.Wait();
        writer->Write("second of the writing process");
    });
    ASSERT_NE(-1, writing);
    started.Wait();
    const pid_t rolling = StartChild([&]() {
        auto writer = makeWriter();
        writer->Initialize();
        writer->Write("entry of the rolling process");
        writer->Write(std::string(100, 'x'));
    });
    ASSERT_NE(-1, rolling);
    // The rolling process must have ended before the other one resumes; only then does the second
    // entry show that the file outlived the rollover and its retention.
    ExpectSuccess(rolling);
    resume.Signal();
    ExpectSuccess(writing);

    const std::multiset<std::string> entries = Entries(logs);
    for (const std::string& line :
         {std::string("first of the writing process"), std::string("second of the writing process"),
          std::string("entry of the rolling process"), std::string(100, 'x')})
        EXPECT_EQ(1u, entries.count(line)) << line;
}

// Many processes that start together log into one folder that keeps two files: every entry of
// every process is in a log file afterwards.
TEST(LogFileSafetyPosixTest, ConcurrentWritersLoseNoEntry)
{
    TestFolder folder;
    // The folder is not created here, so the processes also compete to create it.
    const boost::filesystem::path logs = folder.Path() / "logs";
    constexpr int Writers = 50;
    const Pipe start;
    std::vector<pid_t> children;
    for (int i = 0; i < Writers; ++i)
    {
        // The child works on its own copy of memory, so i keeps the value it had at the fork
        // although it is captured by reference.
        const pid_t child = StartChild([&]() {
            start.Wait();
            auto writer = MakeWriter(logs);
            writer->Initialize();
            for (const char* part : {"first", "second", "third"})
                writer->Write("run " + std::to_string(i) + " " + part);
        });
        ASSERT_NE(-1, child);
        children.push_back(child);
    }
    // Sent after all forks so that the children start close together. A read takes one byte, hence
    // one signal for each child.
    for (int i = 0; i < Writers; ++i)
        start.Signal();
    for (const pid_t child : children)
        ExpectSuccess(child);

    const std::multiset<std::string> entries = Entries(logs);
    for (int i = 0; i < Writers; ++i)
    {
        for (const char* part : {"first", "second", "third"})
        {
            const std::string line = "run " + std::to_string(i) + " " + part;
            // Whole lines are compared, so "run 1 first" is not confused with "run 11 first". The
            // 50 processes with three entries make 150 lines to find.
            EXPECT_EQ(1u, entries.count(line)) << line;
        }
    }
}

} // namespace
