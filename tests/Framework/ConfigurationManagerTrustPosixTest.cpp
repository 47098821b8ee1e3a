// A configuration file that others could have written is ignored as a whole, with a reason.
#include "Framework/ConfigurationManager.h"

#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Torvex::Framework;
using namespace Torvex::Test;

namespace {

const char* const Key = "Torvex.Library.Security.MaxKeyDerivationIterations";

struct TrustCase
{
    // Becomes part of the test's name through TrustCaseName, so it must be unique and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Makes the file's place untrusted (or leaves it trusted); false when the test cannot do it.
    bool (*prepare)(const boost::filesystem::path& file);
    // What the reason says after "is ignored: "; empty for a file that is read.
    std::string reason;
};

// The modes are octal: 0666 lets group and others write, 0620 only the group, and 0644 neither.
// The lambdas capture nothing, which lets them convert to the plain function pointer in TrustCase.
// FOLDER is a placeholder, because the temporary folder's path is known only when the test runs.
const TrustCase TrustCases[] = {
    {"OwnersOnly", [](const boost::filesystem::path& file) { return ::chmod(file.c_str(), 0644) == 0; }, ""},
    {"WritableByOthers", [](const boost::filesystem::path& file) { return ::chmod(file.c_str(), 0666) == 0; },
     "it is writable by group or others (mode 0666); allow writing only to its owner (mode 0644)"},
    {"WritableByGroup", [](const boost::filesystem::path& file) { return ::chmod(file.c_str(), 0620) == 0; },
     "it is writable by group or others (mode 0620); allow writing only to its owner (mode 0644)"},
    // Only root can give a file away.
    {"AnotherOwner", [](const boost::filesystem::path& file) { return ::chown(file.c_str(), 4321, 4321) == 0; },
     "it belongs to user 4321, neither root nor the user running this program"},
    {"FolderWritableByOthers",
     [](const boost::filesystem::path& file) { return ::chmod(file.parent_path().c_str(), 0777) == 0; },
     "the folder FOLDER is writable by group or others (mode 0777); allow writing only to its owner"},
};

class ConfigurationManagerTrustTest : public ::testing::TestWithParam<TrustCase>
{
};

TEST_P(ConfigurationManagerTrustTest, UntrustedFileIsIgnoredWithAReason)
{
    const TestFolder folder;
    // The mode set next overrides whatever the umask gave the new folder, so that prepare alone
    // decides whether the place is trusted.
    const boost::filesystem::path file = folder.WriteFile("conf/torvex.conf", std::string(Key) + "=-5\n");
    ::chmod(file.parent_path().c_str(), 0755);
    // For an ordinary user chown fails in the AnotherOwner case, and GTEST_SKIP then leaves the
    // test at once.
    if (!GetParam().prepare(file))
    {
        GTEST_SKIP() << "cannot change the file's owner or mode here";
    }
    ConfigurationManager store(folder.Path() / "absent.conf");
    // Must be gone after the load in every case: an ignored file empties the store just as a file
    // that is read replaces its content.
    store.SetValue("Kept", L"no");
    store.LoadFile(file);

    std::wstring value;
    std::string reason = GetParam().reason;
    // Most cases have no placeholder and keep their text; the 6 below is the length of FOLDER.
    const std::string::size_type placeholder = reason.find("FOLDER");
    if (placeholder != std::string::npos)
    {
        reason.replace(placeholder, 6, file.parent_path().string());
    }
    EXPECT_EQ(reason.empty() ? "" : "the configuration file " + file.string() + " is ignored: " + reason,
              store.IgnoredFileReason());
    // The key is found exactly when no reason is expected. It is read as text, so the negative
    // number is not converted.
    EXPECT_EQ(reason.empty(), store.TryGetValue(Key, value));
    EXPECT_FALSE(store.TryGetValue("Kept", value));
}

std::string TrustCaseName(const ::testing::TestParamInfo<TrustCase>& trustCase)
{
    return trustCase.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationManagerTrustTest, ::testing::ValuesIn(TrustCases), TrustCaseName);

// A file read after an ignored one clears the reason.
TEST(ConfigurationManagerTrust, TrustedFileAfterAnIgnoredOneIsRead)
{
    const TestFolder folder;
    const boost::filesystem::path file = folder.WriteFile("torvex.conf", std::string(Key) + "=7\n");
    ::chmod(file.c_str(), 0666);
    // The constructor applies the same check as LoadFile, so mode 0666 has already produced a
    // reason here.
    ConfigurationManager store(file);
    EXPECT_FALSE(store.IgnoredFileReason().empty());
    ::chmod(file.c_str(), 0600);
    store.LoadFile(file);
    EXPECT_EQ("", store.IgnoredFileReason());
    EXPECT_EQ(7u, store.InternalGet<unsigned int>(Key, 1u));
}

} // namespace
