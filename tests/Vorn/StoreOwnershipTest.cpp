// The stored settings and the machine key belong to root or to the user who runs the programs:
// quorvel-store makes them with fixed modes whatever the umask, and neither program uses a store,
// a key or a folder on their way that someone else could have written.

#include "Support/BuildFile.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "VornPfxFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

using namespace Torvex::Test;
using VornTest::VornPfxFixtures;

namespace {

constexpr uid_t OtherUser = 65534;

struct FileStatus
{
    mode_t mode = 0;
    uid_t owner = 0;
};

FileStatus StatusOf(const boost::filesystem::path& path)
{
    struct stat status
    {
    };
    EXPECT_EQ(0, ::stat(path.c_str(), &status)) << path;
    return FileStatus{status.st_mode & 07777, status.st_uid};
}

// The store folder, the machine key in a folder of its own, the settings file and the log.
class StoreOwnershipTest : public ::testing::Test
{
protected:
    StoreOwnershipTest()
        : store_(folder_.Path() / "registry"), keyFolder_(folder_.Path() / "etc" / "torvex"),
          keyFile_(keyFolder_ / "machine.key")
    {
    }

    ChildOptions Options(const std::string& input) const
    {
        return ChildOptions({{"TORVEX_REGISTRY_DIR", store_.string()},
                             {"TORVEX_MACHINE_KEY", keyFile_.string()},
                             {"TORVEX_CONFIG", (folder_.Path() / "torvex.conf").string()},
                             {"XDG_DATA_HOME", (folder_.Path() / "data").string()}},
                            input);
    }

    ChildResult Store() const
    {
        return RunChild(BuildFile(QUORVEL_STORE_PROGRAM), {VornPfxFixtures::Instance().Secret().string()}, Options("secret\n"));
    }

    ChildResult ValidateExisting() const { return RunChild(BuildFile(QUORVEL_PROGRAM), {"/validate-existing"}, Options("")); }

    boost::filesystem::path HiveFile() const { return store_ / "HKEY_LOCAL_MACHINE.reg"; }

    TestFolder folder_;
    boost::filesystem::path store_;
    boost::filesystem::path keyFolder_;
    boost::filesystem::path keyFile_;
};

// Restores the process's umask when the scope ends.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

} // namespace

TEST_F(StoreOwnershipTest, StoreIsMadeWithFixedModesWhateverTheUmask)
{
    for (const mode_t mask : {mode_t{0}, mode_t{077}})
    {
        boost::filesystem::remove_all(store_);
        boost::filesystem::remove_all(folder_.Path() / "etc");
        ChildResult result;
        {
            const ScopedUmask umask(mask);
            result = Store();
        }
        ASSERT_EQ(0, result.exitCode) << result.errors;
        EXPECT_EQ(0755u, StatusOf(store_).mode) << "umask " << mask;
        EXPECT_EQ(0644u, StatusOf(HiveFile()).mode) << "umask " << mask;
        EXPECT_EQ(0755u, StatusOf(folder_.Path() / "etc").mode) << "umask " << mask;
        EXPECT_EQ(0755u, StatusOf(keyFolder_).mode) << "umask " << mask;
        EXPECT_EQ(0600u, StatusOf(keyFile_).mode) << "umask " << mask;
        EXPECT_EQ(::geteuid(), StatusOf(HiveFile()).owner);
    }
    EXPECT_EQ(0, ValidateExisting().exitCode);
}

// One way in which someone else could have written the store or the key.
struct UntrustedCase
{
    const char* name;
    // What is changed, relative to the test's folder, after the settings were stored.
    const char* path;
    // A new mode, or 0 to give the path to another user (only root can).
    mode_t mode;
    // The reason the programs give.
    const char* reason;
};

class UntrustedStoreTest : public StoreOwnershipTest, public ::testing::WithParamInterface<UntrustedCase>
{
};

TEST_P(UntrustedStoreTest, BothProgramsRefuseAndTheStoreStaysAsItWas)
{
    const UntrustedCase& c = GetParam();
    if (c.mode == 0 && ::geteuid() != 0)
    {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    ChildResult result = Store();
    ASSERT_EQ(0, result.exitCode) << result.errors;
    ASSERT_EQ(0, ValidateExisting().exitCode);

    const boost::filesystem::path changed = folder_.Path() / c.path;
    if (c.mode == 0)
    {
        ASSERT_EQ(0, ::chown(changed.c_str(), OtherUser, static_cast<gid_t>(-1)));
    }
    else
    {
        ASSERT_EQ(0, ::chmod(changed.c_str(), c.mode));
    }
    const std::string stored = ReadFile(HiveFile());
    const FileStatus before = StatusOf(HiveFile());

    result = ValidateExisting();
    EXPECT_EQ(2, result.exitCode) << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find(c.reason)) << result.errors;
    EXPECT_EQ(std::string::npos, result.output.find("compliant")) << result.output;

    result = Store();
    EXPECT_EQ(1, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.errors.find(c.reason)) << result.errors;
    EXPECT_EQ(stored, ReadFile(HiveFile()));
    EXPECT_EQ(before.owner, StatusOf(HiveFile()).owner);
    EXPECT_EQ(before.mode, StatusOf(HiveFile()).mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntrustedStoreTest,
    ::testing::Values(
        UntrustedCase{"StoreWritableByOthers", "registry/HKEY_LOCAL_MACHINE.reg", 0646, "writable by group or others (mode 0646)"},
        UntrustedCase{"StoreWritableByGroup", "registry/HKEY_LOCAL_MACHINE.reg", 0664, "writable by group or others (mode 0664)"},
        UntrustedCase{"StoreFolderWritableByOthers", "registry", 0777, "writable by group or others (mode 0777)"},
        UntrustedCase{"KeyFolderWritableByGroup", "etc/torvex", 0775, "writable by group or others (mode 0775)"},
        UntrustedCase{"KeyFolderParentWritableByOthers", "etc", 0757, "writable by group or others (mode 0757)"},
        UntrustedCase{"StoreOfAnotherUser", "registry/HKEY_LOCAL_MACHINE.reg", 0, "belongs to user 65534"},
        UntrustedCase{"StoreFolderOfAnotherUser", "registry", 0, "belongs to user 65534"},
        UntrustedCase{"KeyOfAnotherUser", "etc/torvex/machine.key", 0, "belongs to user 65534"},
        UntrustedCase{"KeyFolderOfAnotherUser", "etc/torvex", 0, "belongs to user 65534"}),
    [](const ::testing::TestParamInfo<UntrustedCase>& param) { return std::string(param.param.name); });

// A folder with the sticky bit, like /tmp, keeps others from replacing what they do not own.
TEST_F(StoreOwnershipTest, StickyFolderOnTheWayIsTrusted)
{
    ASSERT_EQ(0, ::chmod(folder_.Path().c_str(), 01777));
    const ChildResult result = Store();
    ASSERT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(0, ValidateExisting().exitCode);
}
