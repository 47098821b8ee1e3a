#pragma once

#include <string>

namespace Torvex { namespace Quorvel {

// The text of "quorvel --help": both commands, every option, the exit codes, where the log goes,
// what the tool reads, and how to re-export a refused file, in the platform's own terms. The
// file locations come from the functions the program reads them with, so the help names where
// this run really looks.
class QuorvelHelp
{
public:
    static std::string Text();

    // Whether an argument asks for help in the platform's own way ("/?" on Windows), beside
    // --help, -help and /help.
    static bool IsPlatformHelpArgument(const std::wstring& argument);

private:
    // The names of the help option, for the options list.
    static std::string HelpOptionNames();
    // The log folder, the settings store, the machine key and the configuration file of this
    // platform, with the environment variables that move them.
    static std::string FilesAndEnvironment();
    // The re-export of a refused file and the examples, in the platform's shells.
    static std::string Examples();
};

}} // namespace Torvex::Quorvel
