#pragma once

#include <cstddef>
#include <string>

namespace Torvex { namespace Vorn {

// Reads a password from standard input: the first line, without its line break (CR LF or LF).
// On a console it prompts on standard error and turns echo off while the password is typed.
class VornPasswordInputWindows
{
public:
    static constexpr std::size_t MaxLength = 4096;

    // False with a reason when nothing was given (an empty password is an empty line), the line
    // is longer than MaxLength, or standard input cannot be read.
    static bool ReadLine(const std::string& prompt, std::string& password, std::string& reason);
};

}} // namespace Torvex::Vorn
