#pragma once

#include "Core/WipedString.h"

#include <string>

namespace Torvex { namespace Vorn {

// Reads a password from standard input: the first line, without its line break. On a terminal
// it prompts on standard error and turns echo off while the password is typed.
class VornPasswordInputPosix
{
public:
    // False with a reason when nothing was given (an empty password is an empty line), the line
    // is longer than PasswordLine::MaxLength, holds a zero byte, or standard input cannot be read.
    static bool ReadLine(const std::string& prompt, Core::WipedString& password, std::string& reason);
};

}} // namespace Torvex::Vorn
