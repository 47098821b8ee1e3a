/*
 * Checks how a Windows program describes itself: its path split into folder and name, its
 * arguments joined into one line, and its process id. Two tests pass literal values to the static
 * helpers of ApplicationInfoWindows. The last one reads the shared ApplicationInfo instance and
 * compares it with the file system and the C run-time, so it holds only in an executable named
 * test_framework.exe.
 */
#include "Utility/ApplicationInfo.h"
#include "Utility/ApplicationInfoWindows.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Torvex::Utility;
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
    // The separator itself belongs to neither half, so "C:\\" gives "C:" and an empty name. In the
    // share path the last separator is a slash although backslashes come before it.
    const SplitCase cases[] = {
        {L"C:\\Program Files\\Torvex\\quorvel.exe", L"C:\\Program Files\\Torvex", L"quorvel.exe"},
        {L"C:/tools/quorvel.exe", L"C:/tools", L"quorvel.exe"},
        {L"\\\\server\\share\\dir/quorvel.exe", L"\\\\server\\share\\dir", L"quorvel.exe"},
        {L"quorvel.exe", L"", L"quorvel.exe"},
        {L"C:\\", L"C:", L""},
    };
    for (const SplitCase& c : cases)
    {
        // Both start with old text to show that SplitPath overwrites them even when a half is
        // empty, as the directory is for a bare file name.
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
    // Arguments are joined with single spaces and no quotes are added, so "C:\\a b.pfx" can no
    // longer be told from two arguments.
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
    for (int i = 1; i < __argc; ++i)
    {
        // Starts at 1 to skip the program. __wargv is null when the run-time was started with
        // narrow arguments; the text is then not compared.
        expected += (i > 1 ? L" " : L"") + std::wstring(__wargv != nullptr ? __wargv[i] : L"");
    }
    if (__wargv != nullptr)
    {
        EXPECT_EQ(expected, info.GetCommandLine());
    }
    EXPECT_EQ(ApplicationInfoWindows::ReadProcessId(), info.GetProcessId());
    EXPECT_NE(0u, info.GetProcessId());
}
