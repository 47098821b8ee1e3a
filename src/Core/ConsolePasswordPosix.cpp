/*
 * Reads one password line from standard input, with a prompt and echo turned off when input is a
 * terminal. PasswordLine::Read does the reading, and its outcome gives both the reason and the
 * return value. EchoOff restores the terminal in its destructor, also when an exception passes
 * through.
 */
#include "Core/ConsolePassword.h"

#include "Core/PasswordLine.h"
#include "Core/StandardInputBytes.h"

#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace Torvex { namespace Core {

namespace {

// Turns terminal echo off for its lifetime.
class EchoOff
{
public:
    explicit EchoOff(int descriptor) : descriptor_(descriptor), active_(false), saved_{}
    {
        if (::tcgetattr(descriptor_, &saved_) == 0)
        {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH discards input typed before echo went off. active_ stays false when either
            // call fails, so the destructor restores only settings that were read and changed.
            active_ = ::tcsetattr(descriptor_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (active_)
        {
            ::tcsetattr(descriptor_, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int descriptor_;
    bool active_;
    termios saved_;
};

} // namespace

bool ConsolePassword::ReadLine(const std::string& prompt, WipedString& password, std::string& reason)
{
    password.Clear();
    // From here on the process holds a password: no core dump may carry it away.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::unique_ptr<EchoOff> echoOff;
    if (terminal)
    {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        echoOff = std::make_unique<EchoOff>(STDIN_FILENO);
    }
    StandardInputBytes input;
    boost::system::error_code error;
    const PasswordLine::Outcome outcome = PasswordLine::Read(input, password, error);
    // Echo comes back before the line break is printed, which stands in for the Enter key that was
    // not echoed.
    echoOff.reset();
    if (terminal)
    {
        std::fputs("\n", stderr);
    }
    reason = PasswordLine::Problem(outcome, "password", error);
    return outcome == PasswordLine::Outcome::Read;
}

}} // namespace Torvex::Core
