#include "Archive/ZipArchiveWriter.h"

#include "Archive/ArchiveTestSupport.h"
#include "Archive/ZipArchiveWriterFixture.h"
#include "Core/HandleWindows.h"

#include <gtest/gtest.h>

#include <memory>

#include <windows.h>

namespace {

namespace fs = boost::filesystem;
using boost::system::error_code;
using Torvex::Archive::ZipArchiveWriter;
using namespace ArchiveTest;

// Windows' own refusals.
using ZipArchiveWriterWindowsTest = ZipArchiveWriterFixture;

// A log file another program holds open without sharing it: the system's reason is reported and
// the archive goes on without it.
TEST_F(ZipArchiveWriterWindowsTest, ASourceHeldWithoutSharingIsReportedAndLeavesTheArchiveUsable)
{
    const fs::path locked = Source("locked.log", "held");
    const fs::path file = Source("a.log", "a");
    const Torvex::Core::HandleWindows holder = Torvex::Core::OwnHandle(
        ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    Write([&](ZipArchiveWriter& writer) {
        error_code ec;
        writer.AddFile(locked, ec);
        EXPECT_EQ(error_code(ERROR_SHARING_VIOLATION, boost::system::system_category()), ec) << ec.message();
        writer.AddFile(file, ec);
        EXPECT_FALSE(ec) << ec.message();
    });
    EXPECT_EQ("", ReaderComplaint(archive));
    EXPECT_EQ("a", ReaderExtract(archive, "a.log"));
}

} // namespace
