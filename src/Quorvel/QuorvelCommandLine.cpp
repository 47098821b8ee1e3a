#include "Quorvel/QuorvelCommandLine.h"

#include "Quorvel/CommandLineScrubber.h"
#include "Quorvel/QuorvelCommand.h"
#include "Quorvel/QuorvelHelp.h"
#include "Core/PreservedBytes.h"

namespace Torvex { namespace Quorvel {

namespace {

enum class Option
{
    PasswordFromStandardInput,
    NewPassword,
    Overwrite,
    Fips1403,
    Explain,
    Json,
    Tls,
    Help,
};

// Every option besides the commands, by the name after its "-" or "/".
const struct
{
    const wchar_t* name;
    Option option;
} Options[] = {
    {L"password-stdin", Option::PasswordFromStandardInput},
    {L"new-password", Option::NewPassword},
    {L"overwrite", Option::Overwrite},
    {L"fips140-3", Option::Fips1403},
    {L"explain", Option::Explain},
    {L"json", Option::Json},
    {L"tls", Option::Tls},
    {L"help", Option::Help},
    {L"-help", Option::Help},
};

// The option `name` names; false when it names none.
bool FindOption(const std::wstring& name, Option& option)
{
    for (const auto& entry : Options)
    {
        if (name == entry.name)
        {
            option = entry.option;
            return true;
        }
    }
    return false;
}

bool NamesOptionOrCommand(const std::wstring& name)
{
    Option option = Option::Help;
    return FindOption(name, option) || QuorvelCommand::Find(name) != nullptr;
}

// An argument of two or more characters after "-" is an option. After "/" it is one only when it
// names an option or a command: anything else is an absolute path.
bool IsOption(const std::wstring& argument)
{
    if (argument.size() < 2)
    {
        return false;
    }
    return argument[0] == L'-' || (argument[0] == L'/' && NamesOptionOrCommand(argument.substr(1)));
}

// The command an option argument names; NULL for another option.
const QuorvelCommand* CommandOf(const std::wstring& argument)
{
    return IsOption(argument) ? QuorvelCommand::Find(argument.substr(1)) : nullptr;
}

// "/a", "/a or /b", "/a, /b or /c": the commands of the table that `take`.
template <class Predicate>
std::string CommandNames(Predicate take)
{
    std::vector<std::string> names;
    for (const QuorvelCommand* command = QuorvelCommand::begin(); command != QuorvelCommand::end(); ++command)
    {
        if (take(*command))
        {
            names.push_back(command->Shown());
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

void Scrub(const std::wstring& argument)
{
    CommandLineScrubber::Scrub(Core::PreservedBytes::ToNarrow(argument));
}

} // namespace

bool QuorvelCommandLine::Parse(const std::vector<std::wstring>& arguments, QuorvelCommandLine& line, std::string& error)
{
    // A command that writes a copy takes its second file where the others take the password.
    bool writesCopy = false;
    for (const std::wstring& argument : arguments)
    {
        const QuorvelCommand* command = CommandOf(argument);
        writesCopy = writesCopy || (command != nullptr && command->WritesCopy());
    }

    const QuorvelCommand* lastInTable = nullptr;
    bool severalCommands = false;
    bool passwordGiven = false;
    for (const std::wstring& argument : arguments)
    {
        if (QuorvelHelp::IsPlatformHelpArgument(argument))
        {
            line.help = true;
        }
        else if (IsOption(argument))
        {
            if (const QuorvelCommand* command = QuorvelCommand::Find(argument.substr(1)))
            {
                severalCommands = severalCommands || (line.command != nullptr && line.command != command);
                if (lastInTable == nullptr || command > lastInTable)
                {
                    lastInTable = command;
                }
                line.command = command;
                continue;
            }
            Option option = Option::Help;
            if (!FindOption(argument.substr(1), option))
            {
                // The option itself is not repeated: a password that starts with "-" lands here.
                error = "unknown option (see --help)";
                return false;
            }
            switch (option)
            {
            case Option::NewPassword:
                line.askNewPassword = true;
                break;
            case Option::Overwrite:
                line.overwrite = true;
                break;
            case Option::Fips1403:
                line.standard = Crypto::FipsStandard::Fips1403;
                break;
            case Option::PasswordFromStandardInput:
                line.passwordFromStandardInput = true;
                break;
            case Option::Explain:
                line.explain = true;
                break;
            case Option::Json:
                line.json = true;
                break;
            case Option::Tls:
                line.tls = true;
                break;
            case Option::Help:
                line.help = true;
                break;
            }
        }
        else if (line.file.empty())
        {
            line.file = argument;
        }
        else if (writesCopy)
        {
            if (line.output.empty())
            {
                line.output = argument;
                continue;
            }
            // A password given here all the same is taken out of sight before the refusal.
            Scrub(argument);
            error = CommandNames([](const QuorvelCommand& c) { return c.WritesCopy(); }) +
                    " takes no password on the command line: give it on standard input (-password-stdin) or at the "
                    "prompt";
            return false;
        }
        else if (!passwordGiven)
        {
            line.password = std::wstring(argument);
            passwordGiven = !argument.empty();
            Scrub(argument);
        }
        else
        {
            error = "too many arguments (see --help)";
            return false;
        }
    }

    if (line.help)
    {
        // Help is an answer of its own: next to anything else it is a mistake.
        if (arguments.size() != 1)
        {
            error = "--help is given alone";
            return false;
        }
        return true;
    }

    // One command a run: a second one, or arguments a command does not take, would be silently ignored.
    if (severalCommands)
    {
        error = "one command at a time: " +
                CommandNames([lastInTable](const QuorvelCommand& c) { return &c <= lastInTable; });
        return false;
    }
    const QuorvelCommand* command = line.command;
    if (command != nullptr && command->arguments == QuorvelCommand::Arguments::None &&
        (!line.file.empty() || !line.password.Empty() || line.passwordFromStandardInput))
    {
        error = command->Shown() + " takes no file, password or -password-stdin";
        return false;
    }
    if ((command == nullptr || !command->WritesCopy()) && (line.askNewPassword || line.overwrite))
    {
        error = "-new-password and -overwrite go with " + CommandNames([](const QuorvelCommand& c) { return c.WritesCopy(); });
        return false;
    }
    if (command != nullptr && !command->takesTls && line.tls)
    {
        error = "-tls goes with " + CommandNames([](const QuorvelCommand& c) { return c.takesTls; });
        return false;
    }
    if (command == nullptr)
    {
        // Said when the command would run, after what the arguments could not say.
        return true;
    }
    switch (command->arguments)
    {
    case QuorvelCommand::Arguments::None:
        break;
    case QuorvelCommand::Arguments::FileAndOutput:
        if (line.file.empty() || line.output.empty())
        {
            error = command->Shown() + " needs the file to convert and the file to write";
            return false;
        }
        break;
    case QuorvelCommand::Arguments::FileAndPassword:
        if (line.passwordFromStandardInput)
        {
            // The password comes from standard input only; one on the command line as well is a mistake.
            if (line.file.empty())
            {
                error = command->Shown() + " needs the file to check";
                return false;
            }
            if (!line.password.Empty())
            {
                error = "-password-stdin reads the password from standard input; give it there, not on the command "
                        "line";
                return false;
            }
        }
        else if (line.file.empty() || line.password.Empty())
        {
            error = command->Shown() + " needs the file and its password (or -password-stdin)";
            return false;
        }
        break;
    }
    return true;
}

}} // namespace Torvex::Quorvel
