/*
 * Runs the child program through RunChild and checks what comes back: output, error text, exit
 * code and signal. The child's first argument picks its mode, so each test names a mode and
 * compares the collected streams with text it builds itself. Between them the tests cover argument
 * passing, environment changes, large streams, exit codes, a program that cannot start and a
 * closed standard input.
 */
#include "Support/BuildFile.h"
#include "Support/RunChild.h"

#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Torvex::Test::ChildOptions;
using Torvex::Test::ChildResult;
using Torvex::Test::RunChild;

namespace {

const std::string childProgram = Torvex::Test::BuildFile(QUORVEL_RUN_CHILD_PROGRAM);

// The child's text output with Windows line ends made plain.
std::string Lines(const std::string& output)
{
    std::string lines;
    // Drops each '\r', not just one before '\n', so an argument holding a carriage return could
    // not be compared this way; none of those below does.
    for (const char c : output)
    {
        if (c != '\r')
        {
            lines += c;
        }
    }
    return lines;
}

TEST(RunChildTest, ArgumentsArriveAsGiven)
{
    // Spaces, quotes and backslashes in every position the Windows command-line rules treat apart.
    const std::vector<std::string> arguments{"plain",       "",           "two words", "tab\there",   "say \"hi\"",
                                             "\"",          "trailing\\", "end \\",    "\\\\server\\share",
                                             "a\\\\\"b c",  "a\\b",       "\\\"",      "-x=1 2"};
    // The mode word comes first; the child prints from the argument after it, so it does not
    // appear in the expected text.
    std::vector<std::string> all{"arguments"};
    all.insert(all.end(), arguments.begin(), arguments.end());

    const ChildResult result = RunChild(childProgram, all);

    ASSERT_EQ(0, result.exitCode) << result.errors;
    std::string expected;
    for (const std::string& argument : arguments)
    {
        // The brackets make an empty argument visible: it gives the line "[]", and an argument
        // split at its space would give two lines.
        expected += "[" + argument + "]\n";
    }
    EXPECT_EQ(expected, Lines(result.output));
}

TEST(RunChildTest, EnvironmentChangesAddReplaceAndRemove)
{
    Torvex::Test::ScopedEnvironment environment;
    // Not among the options' changes, so it reaches the child only if the environment is
    // inherited.
    environment.Set("QUORVEL_RUN_CHILD_KEPT", std::string("kept"));
    environment.Set("QUORVEL_RUN_CHILD_REPLACED", std::string("old"));
    environment.Set("QUORVEL_RUN_CHILD_REMOVED", std::string("old"));
    // An empty value asks for removal, so the child must report "unset" and not an empty value.
    const ChildOptions options({{"QUORVEL_RUN_CHILD_ADDED", "new value"},
                                {"QUORVEL_RUN_CHILD_REPLACED", "new"},
                                {"QUORVEL_RUN_CHILD_REMOVED", ""}},
                               "");

    const ChildResult result = RunChild(childProgram,
                                        {"environment", "QUORVEL_RUN_CHILD_KEPT", "QUORVEL_RUN_CHILD_ADDED",
                                         "QUORVEL_RUN_CHILD_REPLACED", "QUORVEL_RUN_CHILD_REMOVED"},
                                        options);

    ASSERT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ("QUORVEL_RUN_CHILD_KEPT=kept\nQUORVEL_RUN_CHILD_ADDED=new value\nQUORVEL_RUN_CHILD_REPLACED=new\n"
              "QUORVEL_RUN_CHILD_REMOVED unset\n",
              Lines(result.output));
}

TEST(RunChildTest, LargeInputAndBothOutputsPassWithoutBlocking)
{
    // Far more than a pipe holds, on every stream at once: a runner that feeds and drains one
    // stream at a time blocks for good.
    std::string input;
    // Ends on the size, at 3145728 bytes; `i` only picks the letter. A 1000-byte block, the
    // child's buffer size, shifts the alphabet by 12 letters, so swapped neighbouring blocks would
    // not compare equal.
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i)
    {
        input += static_cast<char>('a' + i % 26);
    }

    const ChildResult result = RunChild(childProgram, {"copy"}, ChildOptions({}, input));

    ASSERT_EQ(0, result.exitCode);
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of text.
    EXPECT_TRUE(result.output == input) << result.output.size() << " bytes of " << input.size();
    EXPECT_TRUE(result.errors == input) << result.errors.size() << " bytes of " << input.size();
}

TEST(RunChildTest, ExitCodesComeBack)
{
    // 127 is left out, as it also stands for a program that could not be started.
    for (const int code : {0, 1, 42, 125})
    {
        const ChildResult result = RunChild(childProgram, {"exit", std::to_string(code)});
        EXPECT_EQ(code, result.exitCode);
        EXPECT_EQ(0, result.signal);
    }
}

TEST(RunChildTest, ProgramThatCannotStartGives127)
{
    // A failed start must come back as a result; an exception here would fail the test.
    const ChildResult result = RunChild("no-such-folder/no-such-program", {});

    EXPECT_EQ(127, result.exitCode);
    EXPECT_TRUE(result.output.empty());
}

TEST(RunChildTest, ClosedInputReadsAsEmpty)
{
    // The text is there to be noticed: were descriptor 0 left open, the child would copy it to its
    // output. With it closed, the first read gives nothing and the child ends with 0.
    ChildOptions options({}, "never read");
    options.closedDescriptors = {0};

    const ChildResult result = RunChild(childProgram, {"copy"}, options);

    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.output);
}

} // namespace
