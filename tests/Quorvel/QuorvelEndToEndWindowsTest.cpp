#include "Quorvel/EndToEndCases.h"
#include "Quorvel/EndToEndFixtures.h"
#include "Quorvel/QuorvelProcess.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace EndToEndCases;

namespace {

// quorvel.exe with Windows paths: a drive letter and backslashes. Its log goes to the user's real
// log folder, shared with every other run, so the log is not read here; the Linux suite and
// scripts/windows-compare.sh compare the rest. The table of /validate cases that both platforms
// check is QuorvelValidateTest's.
class QuorvelEndToEndWindowsTest : public ::testing::Test
{
protected:
    static std::string Fixture(const std::string& name) { return EndToEndFixtures::Shared().Path(name); }

    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        return quorvel.Run(arguments, input);
    }

    const TestFolder home;
    const QuorvelProcess quorvel{home.Path()};
};

// The shared cases give the program the fixtures' paths in Windows' own form.
TEST_F(QuorvelEndToEndWindowsTest, FixturesAreNamedWithWindowsPaths)
{
    const std::string file = Fixture("aes.pfx");
    ASSERT_LT(2u, file.size());
    EXPECT_EQ(':', file.at(1)) << file;
    EXPECT_EQ('\\', file.at(2)) << file;
    EXPECT_EQ(std::string::npos, file.find('/')) << file;
}

TEST_F(QuorvelEndToEndWindowsTest, AMissingFileCannotBeRead)
{
    const std::string missing = Fixture("missing.pfx");
    const ChildResult result = Run({"/validate", missing, Password});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ("Validating certificate " + missing + "...\n" + NotValidated, result.output);
    EXPECT_EQ(0u, result.errors.find("quorvel: " + missing + ": cannot read: ")) << result.errors;
}

// A name that holds a line end and a forged result line, or a terminal's escape sequence, is shown
// as one inert line on both streams, single backslashes of the path kept.
TEST_F(QuorvelEndToEndWindowsTest, HostileNamesStayOneInertLine)
{
    struct Hostile
    {
        std::string name;
        std::string shown;
    };
    const std::string folder = fs::path(Fixture("aes.pfx")).parent_path().string() + "\\";
    const Hostile names[] = {
        {folder + "x\nCertificate validated successfully and is compliant.pfx",
         folder + "x\\x0ACertificate validated successfully and is compliant.pfx"},
        {folder + "title\x1b]0;owned\x07.pfx", folder + "title\\x1B]0;owned\\x07.pfx"},
    };
    for (const Hostile& hostile : names)
    {
        SCOPED_TRACE(hostile.shown);
        const ChildResult result = Run({"/validate", hostile.name, Password});
        EXPECT_EQ(2, result.exitCode);
        EXPECT_EQ("Validating certificate " + hostile.shown + "...\n" + NotValidated, result.output);
        const std::string errors = result.errors;
        EXPECT_EQ(0u, errors.find("quorvel: " + hostile.shown + ": cannot read: ")) << errors;
        EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
        EXPECT_EQ(std::string::npos, (result.output + errors).find_first_of("\x1b\x07")) << errors;
    }
}

TEST_F(QuorvelEndToEndWindowsTest, PasswordFromStandardInput)
{
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, Password + "\r\n").exitCode);
    EXPECT_EQ(2, Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, WrongPassword + "\r\n").exitCode);
}

TEST_F(QuorvelEndToEndWindowsTest, ExplainListsTheRefusedAlgorithm)
{
    const ChildResult refused = Run({"/validate", "-explain", Fixture("rc2.pfx"), Password});
    EXPECT_EQ(1, refused.exitCode);
    const std::string output = refused.output;
    EXPECT_NE(std::string::npos, output.find(NotCompliant + "MAC: SHA1: allowed in FIPS mode\n")) << output;
    EXPECT_NE(std::string::npos, output.find("pbeWithSHA1And40BitRC2-CBC: refused in FIPS mode\n")) << output;
}

TEST_F(QuorvelEndToEndWindowsTest, VersionNamesTheOpenSslLibrary)
{
    const ChildResult version = Run({"--version"});
    EXPECT_EQ(0, version.exitCode);
    const std::string output = version.output;
    EXPECT_NE(std::string::npos, output.find("\nOpenSSL version is: OpenSSL 3.")) << output;
    EXPECT_EQ(2, std::count(output.begin(), output.end(), '\n')) << output;
}

} // namespace
