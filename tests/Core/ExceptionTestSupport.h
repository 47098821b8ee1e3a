#pragma once

#include <string>
#include <vector>

namespace ExceptionTestSupport {

// A code of the system category and its rendering: the system's own message, then the category
// and the value in parentheses.
struct SystemErrorCase
{
    int value;
    std::string text;
};

// Codes of the system category; the first one means a missing file.
std::vector<SystemErrorCase> SystemErrorCases();

} // namespace ExceptionTestSupport
