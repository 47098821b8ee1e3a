// The folder check walks a path as the kernel resolves it: links are read, ".." leaves the folder
// actually reached, and a folder still to be made is judged by the nearest one that exists.
#include "Core/FileTrustPosix.h"

#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using Torvex::Test::TestFolder;
using Torvex::Core::FileTrustPosix;
namespace fs = boost::filesystem;

namespace {

// home/u (trusted) holds links into home/evil (writable by everyone, not sticky) and back home.
class FileTrustPosixTest : public ::testing::Test
{
protected:
    FileTrustPosixTest()
    {
        fs::create_directories(home / "u" / "safe");
        fs::create_directories(home / "evil" / "sub");
        ::chmod(home.c_str(), 0755);
        ::chmod((home / "u").c_str(), 0755);
        ::chmod((home / "evil").c_str(), 0777);
        fs::create_symlink(home / "evil" / "sub", home / "u" / "link");
        fs::create_symlink("../evil/missing", home / "u" / "dangling");
        fs::create_symlink("safe/..", home / "u" / "back");
    }

    const TestFolder folder;
    const fs::path home = folder.Path();
};

TEST_F(FileTrustPosixTest, PathsAreJudgedWhereTheKernelTakesThem)
{
    const std::string evil = "the folder " + (home / "evil").string() +
                             " is writable by group or others (mode 0777); allow writing only to its owner";
    const struct
    {
        const char* path;
        std::string reason;  // empty when trusted
    } cases[] = {
        {"u", ""},
        {"u/safe/../safe", ""},
        {"u/back/safe", ""},
        {"u/missing/deeper", ""},
        {"evil", evil},
        // "u/link/.." is home/evil for the kernel, not home/u.
        {"u/link/..", evil},
        {"u/link/../missing/deeper", evil},
        {"u/link/sub-missing", evil},
        // A link to a folder still to be made: judged by the nearest existing folder on its way.
        {"u/dangling/deeper", evil},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_EQ(c.reason.empty(), FileTrustPosix::AreFoldersTrusted(home / c.path, reason));
        EXPECT_EQ(c.reason, reason);
    }
}

TEST_F(FileTrustPosixTest, RelativePathsStartAtTheCurrentFolder)
{
    const fs::path previous = fs::current_path();
    fs::current_path(home / "u");
    std::string reason;
    const bool throughLink = FileTrustPosix::AreFoldersTrusted("link/..", reason);
    const bool plain = FileTrustPosix::AreFoldersTrusted("safe/../safe", reason);
    fs::current_path(previous);
    EXPECT_FALSE(throughLink);
    EXPECT_TRUE(plain);
}

// In a folder that everyone may write (sticky, as /tmp), a link that someone else made could be
// turned elsewhere at any time.
TEST_F(FileTrustPosixTest, LinkOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "giving a link to another user needs root";
    }
    fs::create_directory(home / "shared");
    ::chmod((home / "shared").c_str(), 01777);
    fs::create_symlink(home / "u", home / "shared" / "theirs");
    ASSERT_EQ(0, ::lchown((home / "shared" / "theirs").c_str(), 54321, 54321));
    std::string reason;
    EXPECT_FALSE(FileTrustPosix::AreFoldersTrusted(home / "shared" / "theirs" / "safe", reason));
    EXPECT_EQ("the link " + (home / "shared" / "theirs").string() +
                  " belongs to user 54321, neither root nor the user running this program",
              reason);
}

} // namespace
