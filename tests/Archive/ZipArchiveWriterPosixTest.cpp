/*
 * Puts the archive writer in front of conditions that a Linux system can produce: a pipe, a
 * dangling link, a file that fails to read, a full device and a folder without write access. One
 * test also has the zipinfo tool print the stored time. Where a bad source must not spoil the
 * archive, the test adds a good file to the same writer afterwards and checks the finished
 * archive.
 */
#include "Archive/ZipArchiveWriter.h"

#include "Archive/ArchiveTestSupport.h"
#include "Archive/ZipArchiveWriterFixture.h"
#include "Support/RunChild.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

namespace fs = boost::filesystem;
using boost::system::error_code;
using Torvex::Archive::ZipArchiveWriter;
using namespace ArchiveTest;
using namespace Torvex::Test;

// Linux's special files, permissions and tools.
using ZipArchiveWriterPosixTest = ZipArchiveWriterFixture;

TEST_F(ZipArchiveWriterPosixTest, ZipinfoShowsTheSourceModificationTime)
{
    const fs::path source = Source("app.log", LogText(1000));
    Write([&](ZipArchiveWriter& writer) {
        error_code ec;
        writer.AddFile(source, ec);
        EXPECT_FALSE(ec);
    });
    // zipinfo prints this time in the local zone, so the child runs with TZ set to UTC; otherwise
    // the expected text would depend on the machine.
    ChildOptions utc;
    utc.environment = {{"TZ", "UTC"}};
    const ChildResult result = RunChild("zipinfo", {"-v", archive.string()}, utc);
    ASSERT_EQ(0, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.output.find("(UT extra field modtime): 2021 Mar 4 05:06:07 UTC"))
        << result.output;
    EXPECT_NE(std::string::npos, result.output.find("subfield with ID 0x5455 (universal time)")) << result.output;
}

// Sources that are no regular files.
TEST_F(ZipArchiveWriterPosixTest, SpecialFilesAreReportedAndLeaveTheArchiveUsable)
{
    const fs::path file = Source("a.log", "a");
    const fs::path fifo = folder.Path() / "in" / "pipe";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const fs::path dangling = folder.Path() / "dangling.log";
    fs::create_symlink(folder.Path() / "missing.log", dangling);
    // The link is followed to its absent target, hence ENOENT. The pipe exists but is no regular
    // file and shares the code used for a folder, EISDIR.
    const std::pair<fs::path, error_code> cases[] = {{dangling, Generic(ENOENT)}, {fifo, Generic(EISDIR)}};
    Write([&](ZipArchiveWriter& writer) {
        for (const auto& c : cases)
        {
            error_code ec = Generic(EPERM); // stale: every operation starts from a clear code
            writer.AddFile(c.first, ec);
            EXPECT_EQ(c.second, ec) << c.first << ": " << ec.message();
        }
        error_code ec;
        writer.AddFile(file, ec);
        EXPECT_FALSE(ec);
    });
    // Exactly one name: the refused sources must not leave even an empty entry behind.
    EXPECT_EQ(std::vector<std::string>{"a.log"}, Names(ReadZipEntries(archive)));
    ExpectReaderAccepts();
}

TEST_F(ZipArchiveWriterPosixTest, ASourceThatFailsWhileReadIsReportedWithTheReadError)
{
    // Its size is 0 but reading its first page fails: a file that turns unreadable mid-way.
    const fs::path unreadable = "/proc/self/mem";
    if (!fs::exists(unreadable))
    {
        GTEST_SKIP() << "no /proc/self/mem";
    }
    error_code ec;
    auto writer = ZipArchiveWriter::Create(archive, ec);
    ASSERT_FALSE(ec);
    writer->AddFile(unreadable, ec);
    // Compared with a portable condition, which EIO matches in both the generic and the system
    // category.
    EXPECT_TRUE(ec == boost::system::errc::io_error) << ec.message();
    const fs::path good = Source("a.log", "a");
    writer->AddFile(good, ec);
    EXPECT_FALSE(ec);
    writer->Close(ec);
    EXPECT_FALSE(ec);
    ExpectReaderAccepts();
}

TEST_F(ZipArchiveWriterPosixTest, AFullDeviceIsReportedWhileWritingAndOnClose)
{
    if (!fs::exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // More than minizip's output buffer of incompressible bytes, so a write reaches the device.
    const fs::path source = Source("noise.bin", NoiseBytes(300000, 3));
    error_code ec;
    auto writer = ZipArchiveWriter::Create("/dev/full", ec);
    ASSERT_FALSE(ec) << ec.message();
    writer->AddFile(source, ec);
    EXPECT_EQ(Generic(ENOSPC), ec) << ec.message();
    // The first Close must still report that the archive could not be completed. The second gets
    // the same ec, so it must also clear the code left there.
    writer->Close(ec);
    EXPECT_TRUE(ec);
    writer->Close(ec);
    EXPECT_FALSE(ec) << "a closed writer has nothing left to report";
}

TEST_F(ZipArchiveWriterPosixTest, CreateInAFolderWithoutWriteAccessFailsWithTheSystemsReason)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "the superuser writes into any folder";
    }
    const fs::path locked = folder.Path() / "locked";
    fs::create_directories(locked);
    // Read and search rights allow looking a name up in the folder but not creating one, which is
    // what makes the open fail with EACCES.
    fs::permissions(locked, fs::owner_read | fs::owner_exe);
    error_code ec;
    auto writer = ZipArchiveWriter::Create(locked / "out.zip", ec);
    // Given back before the checks, so the folder can be cleaned up whatever Create left in it.
    fs::permissions(locked, fs::owner_all);
    EXPECT_EQ(Generic(EACCES), ec) << ec.message();
    EXPECT_FALSE(fs::exists(locked / "out.zip"));
}

} // namespace
