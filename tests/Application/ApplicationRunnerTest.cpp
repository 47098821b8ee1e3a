// The runner's life of an application, seen from outside: a child program built on the runner
// prints what its application is given and does, and the test reads its output and log.

#include "Application/ChildRun.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Utility/Framework/VersionInformation.h"

#include <boost/filesystem/operations.hpp>

#include <openssl/opensslv.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace Torvex::Testing;
using namespace Torvex::Test;

namespace {

const char* const childProgram = TORVEX_RUNNER_CHILD;
const char* const childName = "torvex_runner_child";

class ApplicationRunnerTest : public ::testing::Test
{
protected:
    ChildResult RunChild(const std::vector<std::string>& arguments)
    {
        ChildOptions options;
        // Arguments are read in the locale's encoding: make it UTF-8 whatever the test runs under.
        options.environment = {{"HOME", folder_.Path().string()},
                               {"XDG_DATA_HOME", (folder_.Path() / "data").string()},
                               {"LC_ALL", "C.UTF-8"}};
        return Torvex::Test::RunChild(childProgram, arguments, options);
    }

    boost::filesystem::path LogFolder() const { return folder_.Path() / "data" / "Torvex" / "Log" / childName; }

    static std::string ExitedWith(const ChildResult& result)
    {
        return WIFEXITED(result.status) ? "exit " + std::to_string(WEXITSTATUS(result.status))
                                        : "status " + std::to_string(result.status);
    }

    TestFolder folder_;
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
    EXPECT_TRUE(boost::filesystem::is_directory(LogFolder()));
    EXPECT_TRUE(ReadLogEntries(LogFolder()).empty());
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
    const std::vector<LogEntry> entries = ReadLogEntries(LogFolder());
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ('I', entries[0].level);
    EXPECT_EQ("[ApplicationRunnerBase] \n\nApplication: " + std::string(childName) + " Version: " +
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
    const std::vector<LogEntry> entries = ReadLogEntries(LogFolder());
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ('F', entries[2].level);
    EXPECT_EQ("Version: " + Torvex::Application::VersionInformation::Instance().ToString(), entries[2].text);
    EXPECT_EQ('F', entries[3].level);
    EXPECT_EQ("[ApplicationRunnerBase] Failed to start, exit code 1", entries[3].text);
}
