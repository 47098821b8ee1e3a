#pragma once

#include <map>
#include <string>
#include <vector>

namespace VornTest {

struct ChildResult
{
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string output;
    std::string errors;
};

// Runs `program` with `arguments`, the environment changed by `environment`, and `input` on its
// standard input; waits for it and collects both output streams.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, const std::string& input);

} // namespace VornTest
