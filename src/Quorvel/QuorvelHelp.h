#pragma once

#include <string>

namespace Torvex {

// The text of "quorvel --help": both commands, every option, the exit codes, where the log goes,
// what the tool reads, and how to re-export a refused file.
class QuorvelHelp
{
public:
    static std::string Text();

private:
    // The log folder, the settings store, the machine key and the configuration file of this
    // platform, with the environment variables that move them.
    static std::string FilesAndEnvironment();
};

} // namespace Torvex
