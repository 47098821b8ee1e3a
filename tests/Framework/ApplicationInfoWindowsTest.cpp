/*
 * Checks how a program's path, arguments and process facts are worked out on Windows, from plain
 * string helpers up to whole processes. The first two tests give SplitPath and JoinArguments fixed
 * input, so they depend on nothing around them. The third compares the singleton with what the C
 * run-time and the file system say about the test program itself. The last copies a probe program
 * into a temporary folder, runs it once per argument list and compares the seven lines it prints
 * with the expected facts.
 */
#include "Support/BuildFile.h"
#include "Framework/ApplicationInfo.h"

#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Framework/ApplicationInfoWindows.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace Torvex::Framework;
namespace fs = boost::filesystem;

namespace {

struct SplitCase
{
    const wchar_t* path;
    const wchar_t* directory;
    const wchar_t* name;
};

} // namespace

TEST(ApplicationInfoWindowsTest, SplitsAtTheLastSeparatorOfEitherKind)
{
    // The last separator of either kind decides: in the third row the cut falls at the forward
    // slash, after several backslashes. A path without a separator gives an empty directory, one
    // that ends in a separator gives an empty name, and the separator itself lands in neither
    // part.
    const SplitCase cases[] = {
        {L"C:\\Program Files\\Torvex\\quorvel.exe", L"C:\\Program Files\\Torvex", L"quorvel.exe"},
        {L"C:/tools/quorvel.exe", L"C:/tools", L"quorvel.exe"},
        {L"\\\\server\\share\\dir/quorvel.exe", L"\\\\server\\share\\dir", L"quorvel.exe"},
        {L"quorvel.exe", L"", L"quorvel.exe"},
        {L"C:\\", L"C:", L""},
    };
    for (const SplitCase& c : cases)
    {
        // Both outputs start with old text, so a result that is left unset or appended to fails,
        // above all in the rows that expect an empty part.
        std::wstring directory = L"old";
        std::wstring name = L"old";
        ApplicationInfoWindows::SplitPath(c.path, directory, name);
        EXPECT_EQ(c.directory, directory) << c.path;
        EXPECT_EQ(c.name, name) << c.path;
    }
}

TEST(ApplicationInfoWindowsTest, JoinsTheArgumentsAfterTheProgram)
{
    EXPECT_EQ(L"", ApplicationInfoWindows::JoinArguments({}));
    EXPECT_EQ(L"", ApplicationInfoWindows::JoinArguments({L"prog.exe"}));
    // The join adds single blanks and no quotes, so the blank inside the second argument can no
    // longer be told from a separator.
    EXPECT_EQ(L"/validate C:\\a b.pfx \u00E9",
              ApplicationInfoWindows::JoinArguments({L"prog.exe", L"/validate", L"C:\\a b.pfx", L"\u00E9"}));
}

// The facts of this very process: the test program's own file, split into folder and name, and
// the arguments the system split as the C run-time did.
TEST(ApplicationInfoWindowsTest, DescribesTheRunningTestProgram)
{
    const ApplicationInfo& info = ApplicationInfo::Instance();
    EXPECT_EQ(L"test_framework.exe", info.GetExecutableName());
    EXPECT_TRUE(fs::exists(fs::path(info.GetExecutablePath())));
    EXPECT_EQ(fs::path(info.GetExecutablePath()).parent_path(), fs::path(info.GetExecutableDirectory()));
    EXPECT_EQ(fs::current_path(), fs::path(info.GetWorkingDirectory()));
    const std::vector<std::wstring> arguments = ApplicationInfoWindows::ReadArguments();
    ASSERT_FALSE(arguments.empty());
    std::wstring expected;
    // Index 0 is the program and is left out. A blank goes before every argument but the first, so
    // an __argc of 3 gives argument 1, a blank and argument 2.
    for (int i = 1; i < __argc; ++i)
    {
        expected += (i > 1 ? L" " : L"") + std::wstring(__wargv != nullptr ? __wargv[i] : L"");
    }
    // The run-time can leave __wargv null when the program starts through a narrow main; there are
    // then no wide arguments to compare with.
    if (__wargv != nullptr)
    {
        EXPECT_EQ(expected, info.GetCommandLine());
    }
    EXPECT_EQ(ApplicationInfoWindows::ReadProcessId(), info.GetProcessId());
    EXPECT_NE(0u, info.GetProcessId());
}

// A copy of the probe in a folder whose name has a blank reports its own facts; its arguments go
// through the command line, quoted by the runner and split again by the system.
TEST(ApplicationInfoWindowsTest, ChildProcessReportsItsOwnFacts)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string commandLine;
    };
    // The UTF-8 literals are split before the e because a hex escape takes in every hex digit that
    // follows it.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"/validate"}, "/validate"},
        {{"/validate", "C:\\with blank\\cert.pfx", "pass word"}, "/validate C:\\with blank\\cert.pfx pass word"},
        {{"\"quoted\"", "Gr\xC3\xBC\xC3\x9F" "e"}, "\"quoted\" Gr\xC3\xBC\xC3\x9F" "e"},
        {{"trailing\\", "a\\\"b"}, "trailing\\ a\\\"b"},
        // An empty first argument adds nothing, and so no blank before the next one.
        {{"", "a", "", "b"}, "a  b"},
    };

    Torvex::Test::TestFolder folder;
    const fs::path programFolder = folder.Path() / "program folder";
    fs::create_directories(programFolder);
    const fs::path program = programFolder / "probe-copy.exe";
    fs::copy_file(Torvex::Test::BuildFile(FRAMEWORK_APPLICATION_INFO_PROBE), program);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commandLine);
        const Torvex::Test::ChildResult run = Torvex::Test::RunChild(program.string(), c.arguments);
        ASSERT_EQ(0, run.exitCode) << run.errors;
        std::string output = run.output;
        output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
        std::vector<std::string> lines;
        std::istringstream stream(output);
        for (std::string line; std::getline(stream, line);)
        {
            lines.push_back(line);
        }
        // Stops the test before lines[0] to lines[6] are indexed. An empty command line still
        // counts, since getline yields an empty string for it.
        ASSERT_EQ(7u, lines.size()) << output;
        // Asks the file system whether both names lead to one file, so another spelling of the
        // same path still passes.
        EXPECT_TRUE(fs::equivalent(program, fs::path(lines[0]))) << lines[0];
        EXPECT_EQ(programFolder, fs::path(lines[1]));
        EXPECT_EQ("probe-copy.exe", lines[2]);
        EXPECT_EQ(fs::current_path(), fs::path(lines[3]));
        EXPECT_EQ(c.commandLine, lines[4]);
        // Another process's id.
        EXPECT_NE(std::to_string(ApplicationInfoWindows::ReadProcessId()), lines[5]);
        EXPECT_NE(0, std::atoi(lines[5].c_str())) << lines[5];
        EXPECT_EQ("0", lines[6]);
    }
}
