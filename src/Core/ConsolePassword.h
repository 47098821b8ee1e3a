#pragma once

#include "Core/WipedString.h"

#include <string>

namespace Torvex { namespace Core {

// Reads a password from standard input: the first line, without its line break (LF or CR LF). On a
// terminal or console it prompts on standard error and turns echo off while the password is typed.
class ConsolePassword
{
public:
    ConsolePassword() = delete;

    // False with a reason when nothing was given (an empty password is an empty line), the line
    // is longer than PasswordLine::MaxLength, holds a zero byte, or standard input cannot be read.
    static bool ReadLine(const std::string& prompt, WipedString& password, std::string& reason);
};

}} // namespace Torvex::Core
