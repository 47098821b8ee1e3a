#include "Vorn/VornPasswordInputWindows.h"

#include "Utility/ConsoleOutput.h"

#include <boost/system/error_code.hpp>

#include <openssl/crypto.h>

#include <windows.h>

#include <cstdio>
#include <memory>

namespace Torvex { namespace Vorn {

namespace {

// Turns the console's echo off for its lifetime and restores the mode it found.
class ConsoleEchoOff
{
public:
    ConsoleEchoOff(HANDLE console, DWORD mode) : console_(console), saved_(mode)
    {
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

bool VornPasswordInputWindows::ReadLine(const std::string& prompt, std::string& password, std::string& reason)
{
    password.clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
    bool anything = false;
    bool tooLong = false;
    DWORD readError = 0;
    {
        std::unique_ptr<ConsoleEchoOff> echoOff;
        if (console)
        {
            // The prompt names the file: through the console's wide interface it shows as it is.
            Utility::ConsoleOutput::WriteError(prompt);
            std::fflush(stderr);
            echoOff = std::make_unique<ConsoleEchoOff>(input, mode);
        }
        // One byte at a time, so that nothing after the line is taken from the stream.
        while (true)
        {
            char c = 0;
            DWORD count = 0;
            if (!ReadFile(input, &c, 1, &count, nullptr))
            {
                const DWORD error = GetLastError();
                // The writer closing its end of a pipe is the end of the input.
                if (error != ERROR_BROKEN_PIPE)
                {
                    readError = error;
                }
                break;
            }
            if (count == 0)
            {
                break;
            }
            anything = true;
            if (c == '\n')
            {
                break;
            }
            if (password.size() < MaxLength + 1)
            {
                password += c;
            }
            else
            {
                tooLong = true;
            }
        }
    }
    if (console)
    {
        std::fputs("\n", stderr);
    }
    if (!password.empty() && password.back() == '\r')
    {
        password.pop_back();
    }

    if (readError != 0 || !anything || tooLong || password.size() > MaxLength)
    {
        if (!password.empty())
        {
            OPENSSL_cleanse(&password[0], password.size());
        }
        password.clear();
        if (readError != 0)
        {
            reason = "standard input cannot be read: " +
                     boost::system::error_code(static_cast<int>(readError), boost::system::system_category()).message();
        }
        else if (!anything)
        {
            reason = "no password on standard input (an empty password is an empty line)";
        }
        else
        {
            reason = "the password is longer than " + std::to_string(MaxLength) + " characters";
        }
        return false;
    }
    return true;
}

}} // namespace Torvex::Vorn
