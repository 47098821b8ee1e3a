/*
 * Reads one password line from standard input on Windows. On a console it shows the prompt on
 * standard error and keeps echo off for the inner block; redirected input is read without either.
 */
#include "Core/ConsolePassword.h"

#include "Core/ConsoleOutput.h"
#include "Core/PasswordLine.h"
#include "Core/StandardInputBytes.h"

#include <boost/system/error_code.hpp>

#include <windows.h>

#include <cstdio>
#include <memory>

namespace Torvex { namespace Core {

namespace {

// Turns the console's echo off for its lifetime and restores the mode it found.
class ConsoleEchoOff
{
public:
    ConsoleEchoOff(HANDLE console, DWORD mode) : console_(console), saved_(mode)
    {
        // Only the echo bit is cleared: a mode of 7 becomes 3, and line input stays on.
        SetConsoleMode(console_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~ConsoleEchoOff() { SetConsoleMode(console_, saved_); }
    ConsoleEchoOff(const ConsoleEchoOff&) = delete;
    ConsoleEchoOff& operator=(const ConsoleEchoOff&) = delete;

private:
    HANDLE console_;
    DWORD saved_;
};

} // namespace

bool ConsolePassword::ReadLine(const std::string& prompt, WipedString& password,
                                        std::string& reason)
{
    password.Clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so it serves as the console test and also fills
    // in the mode to restore.
    const bool console = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
    PasswordLine::Outcome outcome = PasswordLine::Outcome::Missing;
    boost::system::error_code error;
    {
        // Declared in the inner block so that echo is back before the line break and the reason
        // are produced.
        std::unique_ptr<ConsoleEchoOff> echoOff;
        if (console)
        {
            // The prompt names the file: through the console's wide interface it shows as it is.
            ConsoleOutput::WriteError(prompt);
            std::fflush(stderr);
            echoOff = std::make_unique<ConsoleEchoOff>(input, mode);
        }
        StandardInputBytes bytes;
        outcome = PasswordLine::Read(bytes, password, error);
    }
    if (console)
    {
        std::fputs("\n", stderr);
    }
    reason = PasswordLine::Problem(outcome, "password", error);
    return outcome == PasswordLine::Outcome::Read;
}

}} // namespace Torvex::Core
