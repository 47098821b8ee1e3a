/*
 * Reads one password line from standard input, byte by byte. On a terminal it prompts on standard
 * error and keeps echo off while reading; piped input gets neither. The result is true with the
 * password, or false with an empty password and a reason.
 */
#include "Vorn/VornPasswordInputPosix.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace Torvex { namespace Vorn {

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
            // Stays false unless the settings were both read and changed, so the destructor never
            // writes back settings it did not obtain. TCSAFLUSH also drops input typed before echo
            // went off.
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

bool VornPasswordInputPosix::ReadLine(const std::string& prompt, std::string& password, std::string& reason)
{
    password.clear();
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

    bool lineEnded = false;
    // Tells an empty line, which is a valid empty password, from input that ends before its first
    // byte, which is an error.
    bool anything = false;
    bool tooLong = false;
    int readError = 0;
    while (!lineEnded)
    {
        char c = 0;
        // One byte a call, so that nothing after the newline is taken from later readers of
        // standard input.
        const ssize_t count = ::read(STDIN_FILENO, &c, 1);
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            readError = errno;
            break;
        }
        if (count == 0)
        {
            break;
        }
        anything = true;
        if (c == '\n')
        {
            lineEnded = true;
        }
        else if (password.size() < MaxLength + 1)
        {
            password += c;
        }
        else
        {
            // The rest of the line is not read: its length could be anything.
            tooLong = true;
            break;
        }
    }
    // Echo comes back before any return path; the newline below stands in for the Enter key that
    // was not shown.
    echoOff.reset();
    if (terminal)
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
            // Must come before clear(), which resets the length but need not overwrite the
            // characters.
            OPENSSL_cleanse(&password[0], password.size());
        }
        password.clear();
        if (readError != 0)
        {
            reason = std::string("standard input cannot be read: ") + std::strerror(readError);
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
