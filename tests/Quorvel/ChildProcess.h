#pragma once

#include <map>
#include <string>
#include <vector>

namespace QuorvelTest {

struct ChildResult
{
    int exitCode = -1;    // valid when the child exited
    int signal = 0;       // the signal that ended the child, 0 when it exited
    std::string output;   // standard output
    std::string errors;   // standard error
};

// Runs `program` with `arguments`, the current environment changed by `environment` (an empty
// value removes the variable), `input` on standard input, and collects what it writes.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, const std::string& input = "");

} // namespace QuorvelTest
