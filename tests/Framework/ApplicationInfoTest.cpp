/*
 * Tests what a process reports about itself: its paths, command line and process id. The main test
 * copies a probe program into a folder of its own, starts it with chosen arguments and compares
 * the lines it prints, because a test cannot choose its own command line or location. Further
 * tests ask the service within this process and call the two parsing helpers directly with literal
 * input.
 */
#include "Support/BuildFile.h"
#include "Framework/ApplicationInfo.h"

#include "Support/TestFolder.h"
#include "Framework/ApplicationInfoPosix.h"
#include "Core/StringConversion.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Torvex::Core;
using namespace Torvex::Framework;
using Torvex::Test::TestFolder;

namespace {

struct ProbeRun
{
    // Stays -1 unless a child was started, so callers check it before looking at the lines.
    pid_t pid = -1;
    std::vector<std::string> lines;
};

// Starts the probe program with `arguments` in `directory` and collects its output lines.
ProbeRun RunProbe(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory)
{
    ProbeRun run;
    int fds[2];
    if (pipe(fds) != 0)
    {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order added: its standard output becomes the pipe's
    // write end, then the read end is closed and the working directory changed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    // The argument array needs writable, zero-terminated strings, and these copies provide them.
    // The vector is complete before addresses are taken, as later growth could move the strings.
    std::vector<std::string> storage;
    storage.push_back(program);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage)
    {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);

    const int spawned = posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or read would never report the end of the output
    // and the loop below would hang.
    close(fds[1]);
    std::string output;
    if (spawned == 0)
    {
        char buffer[4096];
        ssize_t count = 0;
        // A read interrupted by a signal returns -1 with EINTR and is tried again; 0 ends the
        // loop.
        while ((count = read(fds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
        {
            if (count > 0)
            {
                output.append(buffer, static_cast<std::size_t>(count));
            }
        }
        int status = 0;
        // Waiting after the output has been read to its end avoids a deadlock when the child fills
        // the pipe.
        waitpid(run.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            // Output of a failed probe is thrown away, so the caller's count of lines fails
            // instead of partial facts being compared.
            output.clear();
        }
    }
    else
    {
        run.pid = -1;
    }
    close(fds[0]);
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        run.lines.push_back(line);
    }
    return run;
}

} // namespace

TEST(ApplicationInfoTest, ChildProcessReportsItsOwnFacts)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string commandLine;
    };
    // Arguments are joined with single blanks and gain no quotes, so blanks inside them cannot be
    // told from separators. The literal is split before the final e because a hex escape would
    // otherwise take that letter as another digit.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"/validate"}, "/validate"},
        {{"/validate", "C:\\with blank\\cert.pfx", "pass word"}, "/validate C:\\with blank\\cert.pfx pass word"},
        {{"\"quoted\"", "Gr\xC3\xBC\xC3\x9F" "e"}, "\"quoted\" Gr\xC3\xBC\xC3\x9F" "e"},
        // An empty first argument adds nothing, and so no blank before the next one.
        {{"", "a", "", "b"}, "a  b"},
    };

    // A copy of the probe under a folder name with a blank, started from another folder.
    TestFolder folder;
    const boost::filesystem::path programFolder = folder.Path() / "program folder";
    const boost::filesystem::path workFolder = folder.Path() / "work";
    boost::filesystem::create_directories(programFolder);
    boost::filesystem::create_directories(workFolder);
    const boost::filesystem::path program = programFolder / "probe-copy";
    boost::filesystem::copy_file(Torvex::Test::BuildFile(FRAMEWORK_APPLICATION_INFO_PROBE), program);
    // The system reports the program's path with links resolved, so the expected folder must be
    // resolved too, for instance when the temporary folder is reached through a link.
    const std::string canonicalFolder = boost::filesystem::canonical(programFolder).string();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commandLine);
        const ProbeRun run = RunProbe(program.string(), c.arguments, workFolder.string());
        ASSERT_GT(run.pid, 0);
        // Checked before indexing. An empty command line still counts as a line, so the case
        // without arguments gives seven as well.
        ASSERT_EQ(7u, run.lines.size());
        EXPECT_EQ(canonicalFolder + "/probe-copy", run.lines[0]);
        EXPECT_EQ(canonicalFolder, run.lines[1]);
        EXPECT_EQ("probe-copy", run.lines[2]);
        EXPECT_EQ(boost::filesystem::canonical(workFolder).string(), run.lines[3]);
        EXPECT_EQ(c.commandLine, run.lines[4]);
        EXPECT_EQ(std::to_string(run.pid), run.lines[5]);
        // The flag is printed as a number, and a fresh process has it off.
        EXPECT_EQ("0", run.lines[6]);
    }
}

TEST(ApplicationInfoTest, ServiceDescribesThisProcess)
{
    ApplicationInfo& info = ApplicationInfo::Instance();
    char exe[PATH_MAX] = {};
    // readlink writes no terminating zero; the zeroed array and the byte held back provide it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(Utf8ToWide(exe), info.GetExecutablePath());
    EXPECT_EQ(info.GetExecutableDirectory() + L"/" + info.GetExecutableName(), info.GetExecutablePath());
    char cwd[PATH_MAX] = {};
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    EXPECT_EQ(Utf8ToWide(cwd), info.GetWorkingDirectory());
    EXPECT_EQ(static_cast<std::uint64_t>(getpid()), info.GetProcessId());

    EXPECT_FALSE(info.GetNewFolderStructure());
    info.SetNewFolderStructure(true);
    // Asking Instance again must show the change, which proves that both calls reach the same
    // state.
    EXPECT_TRUE(ApplicationInfo::Instance().GetNewFolderStructure());
    // Set back because the state is shared by the whole process and another test may run in it.
    info.SetNewFolderStructure(false);
}

TEST(ApplicationInfoTest, CommandLineContentsSplitAtNulCharacters)
{
    struct Case
    {
        std::string contents;
        std::vector<std::string> arguments;
    };
    // Lengths are given because a plain literal would end at its first zero byte. In the 12-byte
    // case the two adjacent zeros yield an empty argument, while the closing zero adds none. The
    // last case has no closing zero and still keeps "cut".
    const std::vector<Case> cases = {
        {"", {}},
        {std::string("prog\0", 5), {"prog"}},
        {std::string("prog\0a b\0\0c\0", 12), {"prog", "a b", "", "c"}},
        {std::string("prog\0cut", 8), {"prog", "cut"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.arguments, ApplicationInfoPosix::SplitArguments(c.contents));
    }
}

TEST(ApplicationInfoTest, PathSplitsAtLastSeparator)
{
    struct Case
    {
        std::string path;
        std::string directory;
        std::string name;
    };
    // The separator belongs to neither part, so "/quorvel" leaves an empty directory, and a dot in
    // a folder name does not matter.
    const std::vector<Case> cases = {
        {"/usr/bin/quorvel", "/usr/bin", "quorvel"},
        {"/quorvel", "", "quorvel"},
        {"/opt/tool.v2/run.sh", "/opt/tool.v2", "run.sh"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Starting from "x" shows that both outputs are overwritten, even when the result is
        // empty.
        std::string directory = "x";
        std::string name = "x";
        ApplicationInfoPosix::SplitPath(c.path, directory, name);
        EXPECT_EQ(c.directory, directory) << c.path;
        EXPECT_EQ(c.name, name) << c.path;
    }
}
