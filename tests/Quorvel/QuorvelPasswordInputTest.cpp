// How both programs take a password from standard input: through one reader, so they refuse the
// same lines for the same reasons and leave what follows the line in the stream.

#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace Torvex::Test;

namespace {

std::string ProgramDir()
{
    const char* binary = std::getenv("QUORVEL_BINARY_DIR");
    return binary != nullptr ? binary : ".";
}

// Each program is run by a shell, which gives it the standard input the case needs.
class PasswordInputTest : public ::testing::Test
{
protected:
    std::map<std::string, std::string> Environment() const
    {
        const std::string home = folder_.Path().string();
        return {{"HOME", home},
                {"XDG_DATA_HOME", home + "/data"},
                {"TORVEX_CONFIG", home + "/torvex.conf"},
                {"TORVEX_REGISTRY_DIR", home + "/registry"},
                {"TORVEX_MACHINE_KEY", home + "/machine.key"}};
    }

    // `script` runs with $Q naming quorvel, $S quorvel-store and $F a file that does not exist.
    ChildResult Shell(const std::string& script) const
    {
        const std::string prefix = "Q='" + ProgramDir() + "/quorvel' S='" + ProgramDir() + "/quorvel-store' F='" +
                                   folder_.Path().string() + "/missing.pfx'; ";
        return RunChild("sh", {"-c", prefix + script}, ChildOptions{Environment(), ""});
    }

    TestFolder folder_;
};

TEST_F(PasswordInputTest, StandardInputThatCannotBeReadIsSaidSoByBothPrograms)
{
    // A folder opens for reading, but reading it fails.
    const ChildResult tool = Shell("\"$Q\" /validate \"$F\" -password-stdin < /");
    EXPECT_EQ(1, tool.exitCode);
    EXPECT_EQ("quorvel: -password-stdin: standard input cannot be read: Is a directory\n", tool.errors);
    const ChildResult convert = Shell("\"$Q\" /convert \"$F\" \"$F.out\" -password-stdin < /");
    EXPECT_EQ(1, convert.exitCode);
    EXPECT_EQ("quorvel: -password-stdin: standard input cannot be read: Is a directory\n", convert.errors);
    const ChildResult store = Shell("\"$S\" \"$F\" < /");
    EXPECT_EQ(1, store.exitCode);
    EXPECT_EQ("quorvel-store: standard input cannot be read: Is a directory\n", store.errors);
}

struct FollowingCase
{
    const char* name;
    // The program, reading the line that `line` writes, followed by a line of its own.
    std::string command;
    std::string line;
    // What is left for the next reader.
    std::string left;
};

class PasswordInputFollowingTest : public PasswordInputTest, public ::testing::WithParamInterface<FollowingCase>
{
};

// The reader takes no byte past the line, nor past the bound: a password from a script leaves
// the script's next lines to whoever reads them next.
TEST_P(PasswordInputFollowingTest, LeavesTheRestOfTheInputUnread)
{
    const FollowingCase& c = GetParam();
    const ChildResult result =
        Shell("{ " + c.line + "; echo 'next line'; } | { " + c.command + " >/dev/null 2>&1; cat; }");
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(c.left, result.output);
}

// 4200 bytes: the reader takes the bound, one byte for a carriage return and the byte that
// shows the line is too long, 4098 in all.
const std::string LongLine = "head -c 4200 /dev/zero | tr '\\0' p; echo";
const std::string LongLeft = std::string(4200 - 4098, 'p') + "\nnext line\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, PasswordInputFollowingTest,
    ::testing::Values(
        FollowingCase{"Validate", "\"$Q\" /validate \"$F\" -password-stdin", "echo pw", "next line\n"},
        FollowingCase{"ValidateTooLong", "\"$Q\" /validate \"$F\" -password-stdin", LongLine, LongLeft},
        FollowingCase{"Convert", "\"$Q\" /convert \"$F\" \"$F.out\" -password-stdin", "echo pw", "next line\n"},
        FollowingCase{"Store", "\"$S\" \"$F\"", "echo pw", "next line\n"},
        FollowingCase{"StoreTooLong", "\"$S\" \"$F\"", LongLine, LongLeft}),
    [](const ::testing::TestParamInfo<FollowingCase>& param) { return std::string(param.param.name); });

} // namespace
