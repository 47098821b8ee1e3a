#pragma once

#include <cstdint>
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
    // The child's address-space limit in bytes (RLIMIT_AS); 0 keeps the inherited limit. Linux only:
    // Windows has no such limit, and the runner there refuses a non-zero value.
    std::uint64_t addressSpaceLimit = 0;
    // The child's largest file in bytes (RLIMIT_FSIZE, as `ulimit -f` sets it); 0 keeps the
    // inherited limit. Linux only, as the address-space limit.
    std::uint64_t fileSizeLimit = 0;
    // When set, standard output goes to this existing file (a device such as /dev/full, or NUL on
    // Windows) instead of being collected.
    std::string outputFile;
    // Standard streams (0 input, 1 output, 2 error) the program starts without.
    std::vector<int> closedDescriptors;
    // When not 0, a child still running after this many seconds is killed (ChildResult::timedOut),
    // so that a test of something that must not wait fails instead of hanging. Generous on purpose:
    // it is a guard, not a measure of speed.
    unsigned killAfterSeconds = 0;
};

struct ChildResult
{
    int status = 0;       // as waitpid reports it; on Windows the exit code
    int exitCode = -1;    // -1 when the child did not exit normally; on Windows the exit code as
                          // GetExitCodeProcess gives it (0xC0000005 and the like come out negative)
    int signal = 0;       // the signal that ended the child, 0 when it exited (always 0 on Windows)
    std::string output;   // standard output
    std::string errors;   // standard error
    bool timedOut = false; // killed after ChildOptions::killAfterSeconds
};

// Runs `program` (a path, or a name looked up in PATH) with `arguments` to its end and collects
// both output streams. No shell is involved: on Windows the arguments are quoted so that the C
// run-time of the child splits them back as given. Texts are UTF-8. On Linux the child exits with
// 125 when its standard streams cannot be set up, 126 when a limit cannot be set and 127 when
// the program cannot be started; on Windows a program that cannot be started gives 127 as well.
// Throws std::runtime_error when the process cannot be made or waited for, and
// std::invalid_argument for an option the platform lacks.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options = {});

}} // namespace Torvex::Test
