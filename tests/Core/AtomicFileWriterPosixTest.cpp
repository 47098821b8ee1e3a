// The temporary copy of AtomicFileWriter: gone after an interruption, named so that it fits
// beside any target, and never put in place of what is not a regular file.
#include "Core/AtomicFileWriter.h"

#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using Torvex::Test::TestFolder;
using Torvex::Core::AtomicFileWriter;

namespace {

const std::uint8_t Bytes[] = {'k', 'e', 'y'};

class AtomicFileWriterInterruptTest : public ::testing::TestWithParam<int>
{
};

// The child makes the temporary copy and is then interrupted, as by Ctrl-C, a service stop or a
// closed terminal: it ends by that signal, and the folder holds what it held before.
TEST_P(AtomicFileWriterInterruptTest, RemovesTheTemporaryCopyAndEndsByTheSignal)
{
    const TestFolder folder;
    folder.WriteFile("kept", "before");
    const fs::path target = folder.Path() / "out.pfx";
    const int interruption = GetParam();
    EXPECT_EXIT(
        {
            AtomicFileWriter writer(target);
            writer.Write(Bytes, sizeof(Bytes));
            if (!fs::exists(writer.TemporaryPath()))
            {
                std::_Exit(3);
            }
            ::kill(::getpid(), interruption);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(interruption), "");
    EXPECT_EQ(std::vector<std::string>{"kept"}, folder.Names());
}

std::string SignalName(const ::testing::TestParamInfo<int>& interruption)
{
    return interruption.param == SIGINT ? "Interrupt" : interruption.param == SIGTERM ? "Terminate" : "HangUp";
}

INSTANTIATE_TEST_SUITE_P(Signals, AtomicFileWriterInterruptTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         SignalName);

// A hang-up that was ignored when the run began (`nohup`) stays ignored: the copy is finished.
TEST(AtomicFileWriterInterrupt, IgnoredHangUpLetsTheCopyFinish)
{
    const TestFolder folder;
    const fs::path target = folder.Path() / "out.pfx";
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            AtomicFileWriter writer(target);
            writer.Write(Bytes, sizeof(Bytes));
            ::kill(::getpid(), SIGHUP);
            writer.Commit(false);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(std::vector<std::string>{"out.pfx"}, folder.Names());
}

// Names up to the longest a file system takes, multi-byte characters included: the temporary
// name is shortened (never inside a character) instead of failing with "File name too long".
TEST(AtomicFileWriterName, EveryNameTheFileSystemTakesCanBeWritten)
{
    std::string multiByte;
    for (int i = 0; i < 127; ++i)
    {
        multiByte += "\xc3\xa9";
    }
    for (const std::string& name : {std::string(254, 'a'), std::string(255, 'b'), multiByte + "x", std::string("c")})
    {
        SCOPED_TRACE(name.size());
        const TestFolder folder;
        AtomicFileWriter writer(folder.Path() / name);
        writer.Write(Bytes, sizeof(Bytes));
        const std::string temporary = writer.TemporaryPath().filename().string();
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ('.', temporary[0]);
        EXPECT_EQ(0, temporary.compare(1, std::min<std::size_t>(name.size(), 8), name, 0, 8)) << temporary;
        writer.Commit(false);
        EXPECT_EQ(std::vector<std::string>{name}, folder.Names());
    }
}

// Made as a test can make them safely: a FIFO, a folder, a socket and, where this process may,
// a character device with the numbers of /dev/null.
TEST(AtomicFileWriterTarget, OnlyAnAbsentOrRegularTargetOrALinkIsReplaceable)
{
    const TestFolder folder;
    const fs::path home = folder.Path();
    ASSERT_EQ(0, ::mkfifo((home / "fifo").c_str(), 0600));
    fs::create_directory(home / "folder");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (home / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    ::close(sock);
    folder.WriteFile("file", "x");
    fs::create_symlink("/dev/null", home / "link");
    const bool device = ::mknod((home / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    const std::string Advice = "; name a new file, or a regular file to replace";
    EXPECT_EQ("is not a regular file (a named pipe (FIFO))" + Advice, AtomicFileWriter::TargetProblem(home / "fifo"));
    EXPECT_EQ("is not a regular file (a folder)" + Advice, AtomicFileWriter::TargetProblem(home / "folder"));
    EXPECT_EQ("is not a regular file (a socket)" + Advice, AtomicFileWriter::TargetProblem(home / "socket"));
    EXPECT_EQ("", AtomicFileWriter::TargetProblem(home / "file"));
    EXPECT_EQ("", AtomicFileWriter::TargetProblem(home / "link"));
    EXPECT_EQ("", AtomicFileWriter::TargetProblem(home / "absent"));
    if (device)
    {
        EXPECT_EQ("is not a regular file (a character device)" + Advice, AtomicFileWriter::TargetProblem(home / "null"));
    }
}

} // namespace
