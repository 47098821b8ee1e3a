#pragma once

#include <sys/resource.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Torvex { namespace Test {

struct ChildOptions
{
    ChildOptions() = default;
    ChildOptions(std::map<std::string, std::string> changes, std::string standardInput)
        : environment(std::move(changes)), input(std::move(standardInput))
    {
    }

    // Changes to the inherited environment; an empty value removes the variable.
    std::map<std::string, std::string> environment;
    // Given on standard input, which is closed afterwards.
    std::string input;
    // The child's RLIMIT_AS; RLIM_INFINITY keeps the inherited limit.
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    // When set, standard output goes to this existing file (a device such as /dev/full, say)
    // instead of being collected.
    std::string outputFile;
    // Standard descriptors (0, 1, 2) the program starts with closed.
    std::vector<int> closedDescriptors;
};

struct ChildResult
{
    int status = 0;       // as waitpid reports it
    int exitCode = -1;    // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended the child, 0 when it exited
    std::string output;   // standard output
    std::string errors;   // standard error
};

// Runs `program` (a path, or a name looked up in PATH) with `arguments` to its end and collects
// both output streams. No shell is involved. The child exits with 125 when its standard streams
// cannot be set up, 126 when the limit cannot be set and 127 when the program cannot be started.
// Throws std::runtime_error when the process cannot be made or waited for.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options = {});

}} // namespace Torvex::Test
