#pragma once

#include <string>

namespace Torvex { namespace Quorvel {

class CommandContext;

// One command of the tool ("/validate", ...): a row of the command table. The grammar reads the
// arguments a command takes from its row; the command's own source holds what it does.
struct QuorvelCommand
{
    // What follows the command on the command line besides options.
    enum class Arguments
    {
        // Nothing: the command finds its file itself.
        None,
        // The file and its password (or -password-stdin).
        FileAndPassword,
        // The file to read and the file to write; passwords come from standard input or the console.
        FileAndOutput,
    };

    // The name after "/" or "-".
    const wchar_t* name;
    Arguments arguments;
    // Whether -tls applies.
    bool takesTls;
    // Runs the command; the exit code.
    int (*run)(CommandContext& context);

    // "/" and the name.
    std::string Shown() const;
    // A command that reads one file and writes another takes -new-password and -overwrite.
    bool WritesCopy() const { return arguments == Arguments::FileAndOutput; }

    // The table, in the order the help names the commands.
    static const QuorvelCommand* begin();
    static const QuorvelCommand* end();
    // The command of that name; NULL for none.
    static const QuorvelCommand* Find(const std::wstring& name);
};

}} // namespace Torvex::Quorvel
