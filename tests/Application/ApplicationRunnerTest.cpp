// The runner's life of an application, seen from outside: a child program built on the runner
// prints what its application is given and does, and the test reads its output and log. The same
// on both platforms.

#include "Application/ChildRun.h"
#include "Support/BuildFile.h"
#include "Support/ProgramLogFolder.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Framework/VersionInformation.h"

#include <boost/filesystem/operations.hpp>

#include <openssl/opensslv.h>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using namespace Torvex::Testing;
using namespace Torvex::Test;

namespace {

const std::string childProgram = Torvex::Test::BuildFile(TORVEX_RUNNER_CHILD);

// Each test runs a copy of the child under a name of its own, so that the log folder, named after
// the program, is the test's own: on Windows it lies below the user's real application data, which
// every run shares.
class ApplicationRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test names are unique in this file without their suite, and a path on Windows is short.
        std::string stem = std::string("torvex_runner_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : stem)
        {
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        executableName_ = ProgramFileName(stem);
        program_ = folder_.Path() / executableName_;
        boost::filesystem::copy_file(childProgram, program_);
        logFolder_ = PrepareProgramLogFolder(folder_.Path(), stem);
        boost::filesystem::remove_all(logFolder_);
    }

    void TearDown() override
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(logFolder_, ignored);
    }

    ChildResult RunChild(const std::vector<std::string>& arguments) const
    {
        ChildOptions options;
        // Arguments are read in the locale's encoding: make it UTF-8 whatever the test runs under.
        options.environment = {{"LC_ALL", "C.UTF-8"}};
        ChildResult result = Torvex::Test::RunChild(program_.string(), arguments, options);
        result.output = WithLineFeeds(result.output);
        return result;
    }

    static std::string ExitedWith(const ChildResult& result)
    {
        return result.signal == 0 ? "exit " + std::to_string(result.exitCode)
                                  : "signal " + std::to_string(result.signal);
    }

    // The Windows C run-time writes a line end as CR LF.
    static std::string WithLineFeeds(std::string text)
    {
        for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        {
            text.erase(at, 1);
        }
        return text;
    }

    TestFolder folder_;
    std::string executableName_;
    boost::filesystem::path program_;
    boost::filesystem::path logFolder_;
};

struct VersionCase
{
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const VersionCase& value, std::ostream* stream)
{
    *stream << value.name;
}

class VersionOptionTest : public ApplicationRunnerTest, public ::testing::WithParamInterface<VersionCase>
{
};

const VersionCase versionCases[] = {
    {"DashAlone", {"-version"}},
    {"SlashInCapitals", {"/VERSION"}},
    {"DoubleDashTwiceWithFolderOption", {"--Version", "/new_folder_structure", "--version"}},
};

struct SortCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> passed;  // what the application receives
    bool newFolderStructure;
};

void PrintTo(const SortCase& value, std::ostream* stream)
{
    *stream << value.name;
}

class ArgumentSortingTest : public ApplicationRunnerTest, public ::testing::WithParamInterface<SortCase>
{
};

const SortCase sortCases[] = {
    {"NothingTaken", {"exit", "-versions", "/versions", "-", "/"}, {"exit", "-versions", "/versions", "-", "/"}, false},
    {"AbsolutePathsPassOn", {"exit", "/tmp/some file", "/version/file"}, {"exit", "/tmp/some file", "/version/file"},
     false},
    // Next to other arguments a version option is the application's to judge.
    {"VersionWithOtherArguments", {"exit", "-Version", "/tmp/file", "/version"}, {"exit", "-Version", "/tmp/file", "/version"},
     false},
    // So does the folder option, in any letter case and at any place: it may be a password.
    {"DoubleDashNewFolderStructure", {"exit", "--new_folder_structure"}, {"exit", "--new_folder_structure"}, false},
    {"SlashNewFolderStructureInCapitals", {"exit", "/NEW_FOLDER_STRUCTURE"}, {"exit", "/NEW_FOLDER_STRUCTURE"}, false},
    {"SlashDashNewFolderStructure", {"exit", "/-new_folder_structure"}, {"exit", "/-new_folder_structure"}, false},
    {"SimilarOptionPassesOn", {"exit", "-new_folder_structures"}, {"exit", "-new_folder_structures"}, false},
    // Options are ASCII: a letter that folds to one in other locales (U+0131, dotless i) is no match.
    {"LookalikeLetterPassesOn", {"exit", "/vers\xC4\xB1on"}, {"exit", "/vers\xC4\xB1on"}, false},
    {"TextOutsideAscii", {"exit", "/tmp/Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC"}, {"exit", "/tmp/Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC"}, false},
};

} // namespace

TEST_P(VersionOptionTest, PrintsTwoVersionLinesWithoutCreatingTheApplication)
{
    const ChildResult result = RunChild(GetParam().arguments);

    EXPECT_EQ("exit 0", ExitedWith(result)) << result.errors;
    EXPECT_EQ(Torvex::Application::VersionInformation::Instance().ToString() + "\nOpenSSL version is: " +
                  OPENSSL_VERSION_TEXT + "\n",
              result.output);
    // Logging was set up all the same, but nothing was logged.
    EXPECT_TRUE(boost::filesystem::is_directory(logFolder_));
    EXPECT_TRUE(ReadLogEntries(logFolder_).empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, VersionOptionTest, ::testing::ValuesIn(versionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& param) { return std::string(param.param.name); });

TEST_P(ArgumentSortingTest, ApplicationReceivesWhatTheRunnerDoesNotTake)
{
    const SortCase& sort = GetParam();
    const ChildResult result = RunChild(sort.arguments);

    std::string expected = "created\nstartup ChildApplication\n";
    for (const std::string& argument : sort.passed)
    {
        expected += "argument " + argument + "\n";
    }
    expected += std::string("run new_folder_structure ") + (sort.newFolderStructure ? "1" : "0") + "\n";
    expected += "shutdown ChildApplication\n";
    EXPECT_EQ("exit 3", ExitedWith(result)) << result.errors;
    EXPECT_EQ(expected, result.output);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ArgumentSortingTest, ::testing::ValuesIn(sortCases),
                         [](const ::testing::TestParamInfo<SortCase>& param) { return std::string(param.param.name); });

TEST_F(ApplicationRunnerTest, RunLogsTheBannerAndReturnsTheApplicationsExitCode)
{
    const ChildResult result = RunChild({"exit"});
    EXPECT_EQ("exit 3", ExitedWith(result)) << result.errors;

    const Torvex::Application::VersionInformation& version = Torvex::Application::VersionInformation::Instance();
    const std::vector<LogEntry> entries = ReadLogEntries(logFolder_);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ('I', entries[0].level);
    EXPECT_EQ("[ApplicationRunnerBase] \n\nApplication: " + executableName_ + " Version: " +
                  std::to_string(version.GetMajor()) + "." + std::to_string(version.GetMinor()) + "." +
                  std::to_string(version.GetBuild()) + "." + std::to_string(version.GetRevision()),
              entries[0].text);
    EXPECT_EQ('I', entries[1].level);
    EXPECT_EQ(std::string("[ApplicationRunnerBase] OpenSSL version is: ") + OPENSSL_VERSION_TEXT, entries[1].text);
}

TEST_F(ApplicationRunnerTest, RefusedArgumentsEndWithTheirExitCodeAfterBothActionLists)
{
    const ChildResult result = RunChild({"refuse", "more"});

    EXPECT_EQ("exit 1", ExitedWith(result)) << result.errors;
    EXPECT_EQ("created\nstartup ChildApplication\nargument refuse\nargument more\nshutdown ChildApplication\n",
              result.output);
    const std::vector<LogEntry> entries = ReadLogEntries(logFolder_);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ('F', entries[2].level);
    EXPECT_EQ("Version: " + Torvex::Application::VersionInformation::Instance().ToString(), entries[2].text);
    EXPECT_EQ('F', entries[3].level);
    EXPECT_EQ("[ApplicationRunnerBase] Failed to start, exit code 1", entries[3].text);
}
