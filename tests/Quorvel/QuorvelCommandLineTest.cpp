// The command-line grammar on its own: what each argument list asks for, or why it is refused.
#include "Quorvel/QuorvelCommand.h"
#include "Quorvel/QuorvelCommandLine.h"
#include "Core/StringConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Torvex::Quorvel::QuorvelCommand;
using Torvex::Quorvel::QuorvelCommandLine;

namespace {

// One argument list and what Parse must make of it. The last three fields have defaults, so a
// refusal can stop after its reason; they are compared just for lists that parse.
struct GrammarCase
{
    std::vector<std::wstring> arguments;
    // The command's name, "" for none; or, for a refusal, the reason.
    std::string command;
    // Decides which kind of row this is: "" means that Parse must succeed, anything else is the
    // exact message of a refusal. An empty command alone does not tell, since a list without a
    // command can parse too.
    std::string error;
    std::wstring file = L"";
    std::wstring password = L"";
    std::wstring output = L"";
};

// Puts a space after each argument, so an empty one shows up in the trace as two spaces in a row.
std::string Joined(const std::vector<std::wstring>& arguments)
{
    std::string text;
    for (const std::wstring& argument : arguments)
    {
        text += Torvex::Core::WideToUtf8(argument) + " ";
    }
    return text;
}

} // namespace

// Runs each row through Parse and compares the error, the return value and, for a list that
// parses, the command, file, password and output.
TEST(QuorvelCommandLineTest, ReadsWhatEachArgumentListAsksFor)
{
    const std::string convertNeeds = "/convert needs the file to convert and the file to write";
    // Command names are case-sensitive, so "/VALIDATE" counts as a path: with "a.pfx" and "secret"
    // that makes three plain arguments and no command, hence "too many arguments". After "-" an
    // unknown name is refused instead of taken as a path, which is why "-secret" cannot be given
    // as a password.
    const GrammarCase cases[] = {
        {{L"/validate", L"a.pfx", L"secret"}, "validate", "", L"a.pfx", L"secret", L""},
        {{L"-validate", L"a.pfx", L"secret"}, "validate", "", L"a.pfx", L"secret", L""},
        // After "/" only names of options and commands are options: the rest are absolute paths.
        {{L"/validate", L"/srv/a.pfx", L"/version"}, "validate", "", L"/srv/a.pfx", L"/version", L""},
        {{L"/VALIDATE", L"a.pfx", L"secret"}, "", "too many arguments (see --help)"},
        {{L"/validate", L"a.pfx", L"-secret"}, "", "unknown option (see --help)"},
        {{L"/validate", L"a.pfx"}, "", "/validate needs the file and its password (or -password-stdin)"},
        // An empty password is no password: the next argument takes its place.
        {{L"/validate", L"a.pfx", L"", L"secret"}, "validate", "", L"a.pfx", L"secret", L""},
        {{L"/validate", L"-password-stdin", L"a.pfx"}, "validate", "", L"a.pfx", L"", L""},
        {{L"/validate", L"-password-stdin"}, "", "/validate needs the file to check"},
        {{L"/validate", L"-password-stdin", L"a.pfx", L"secret"}, "",
         "-password-stdin reads the password from standard input; give it there, not on the command line"},
        {{L"/validate-existing"}, "validate-existing", "", L"", L"", L""},
        {{L"/validate-existing", L"/validate-existing"}, "validate-existing", "", L"", L"", L""},
        {{L"/validate-existing", L"a.pfx"}, "", "/validate-existing takes no file, password or -password-stdin"},
        {{L"/validate", L"/validate-existing", L"a.pfx", L"x"}, "", "one command at a time: /validate or /validate-existing"},
        {{L"/validate-existing", L"/validate", L"a.pfx", L"x"}, "", "one command at a time: /validate or /validate-existing"},
        {{L"/convert", L"/validate", L"a", L"b"}, "", "one command at a time: /validate, /validate-existing or /convert"},
        {{L"/convert", L"in.pfx", L"out.pfx"}, "convert", "", L"in.pfx", L"", L"out.pfx"},
        {{L"in.pfx", L"-overwrite", L"/convert", L"out.pfx"}, "convert", "", L"in.pfx", L"", L"out.pfx"},
        {{L"/convert", L"in.pfx"}, "", convertNeeds},
        {{L"/convert", L"in.pfx", L"out.pfx", L"secret"}, "",
         "/convert takes no password on the command line: give it on standard input (-password-stdin) or at the "
         "prompt"},
        {{L"/convert", L"-tls", L"in.pfx", L"out.pfx"}, "", "-tls goes with /validate or /validate-existing"},
        {{L"/validate", L"-overwrite", L"a.pfx", L"x"}, "", "-new-password and -overwrite go with /convert"},
        {{L"-new-password"}, "", "-new-password and -overwrite go with /convert"},
        // No command is said when the command would run, not here.
        {{L"a.pfx", L"secret"}, "", "", L"a.pfx", L"secret", L""},
        {{L"--help", L"/validate"}, "", "--help is given alone"},
    };
    for (const GrammarCase& c : cases)
    {
        SCOPED_TRACE(Joined(c.arguments));
        // Declared inside the loop so that no field or message from one row can carry over to the
        // next.
        QuorvelCommandLine line;
        std::string error;
        const bool parsed = QuorvelCommandLine::Parse(c.arguments, line, error);
        // Compared first and without stopping, so an unexpected message is printed before the
        // check below ends the test.
        EXPECT_EQ(c.error, error);
        // Parse must return true exactly when no error is expected. A mismatch ends the whole
        // test, as the fields would mean nothing.
        ASSERT_EQ(c.error.empty(), parsed);
        if (!parsed)
        {
            continue;
        }
        // Parse leaves command null when the list names none, which the rows write as "".
        EXPECT_EQ(c.command, line.command != nullptr ? Torvex::Core::WideToUtf8(line.command->name) : "");
        EXPECT_EQ(c.file, line.file);
        // Empty for rows with -password-stdin: parsing does not read standard input.
        EXPECT_EQ(c.password, line.password.Get());
        EXPECT_EQ(c.output, line.output);
    }
}

// Uses a separate QuorvelCommandLine for each list, so an option set by one cannot satisfy a check
// on another.
TEST(QuorvelCommandLineTest, OptionsLandInTheirFields)
{
    QuorvelCommandLine line;
    std::string error;
    ASSERT_TRUE(QuorvelCommandLine::Parse({L"/validate", L"-fips140-3", L"-explain", L"-json", L"-tls",
                                           L"-password-stdin", L"a.pfx"},
                                          line, error))
        << error;
    EXPECT_EQ(Torvex::Crypto::FipsStandard::Fips1403, line.standard);
    EXPECT_TRUE(line.explain && line.json && line.tls && line.passwordFromStandardInput);
    // The options that were not given must stay off.
    EXPECT_FALSE(line.askNewPassword || line.overwrite || line.help);

    QuorvelCommandLine convert;
    ASSERT_TRUE(QuorvelCommandLine::Parse({L"/convert", L"-new-password", L"-overwrite", L"in", L"out"}, convert, error))
        << error;
    EXPECT_TRUE(convert.askNewPassword && convert.overwrite);
    // Without -fips140-3 the standard is FIPS 140-2.
    EXPECT_EQ(Torvex::Crypto::FipsStandard::Fips1402, convert.standard);

    QuorvelCommandLine help;
    ASSERT_TRUE(QuorvelCommandLine::Parse({L"--help"}, help, error)) << error;
    EXPECT_TRUE(help.help);
    EXPECT_EQ(nullptr, help.command);
}

// Every row of the command table is found by its name, and its name is what the grammar shows.
TEST(QuorvelCommandLineTest, EveryCommandOfTheTableIsReachable)
{
    for (const QuorvelCommand* command = QuorvelCommand::begin(); command != QuorvelCommand::end(); ++command)
    {
        // Compares addresses, so Find must return the table's own row. Two rows with the same name
        // would fail here, since Find can return just one of them for it.
        EXPECT_EQ(command, QuorvelCommand::Find(command->name));
        EXPECT_EQ("/" + Torvex::Core::WideToUtf8(command->name), command->Shown());
    }
    // The lookup is case-sensitive and gives null for a name it does not know.
    EXPECT_EQ(nullptr, QuorvelCommand::Find(L"VALIDATE"));
}
