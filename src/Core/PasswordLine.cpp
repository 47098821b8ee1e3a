/*
 * Gathers one line from a byte source, then sorts what arrived into an outcome that a second
 * function turns into a message. Nothing is judged until the loop has ended, and a refused line is
 * cleared before returning. The error code given to the read must be passed on to the message,
 * which uses it only for unreadable input.
 */
#include "Core/PasswordLine.h"

namespace Torvex { namespace Core {

PasswordLine::Outcome PasswordLine::Read(IByteSource& input, WipedString& line, boost::system::error_code& error)
{
    line.Clear();
    bool anything = false;
    bool tooLong = false;
    IByteSource::Result result = IByteSource::Result::Byte;
    char c = 0;
    while ((result = input.Next(c, error)) == IByteSource::Result::Byte)
    {
        anything = true;
        if (c == '\n')
        {
            break;
        }
        // One byte more for a carriage return before the line end.
        if (line.Size() > MaxLength)
        {
            // The size check below is not enough: 4096 characters, a carriage return and one more
            // byte would count as 4096 once the return is dropped.
            tooLong = true;
            break;
        }
        line.Append(c);
    }
    c = 0;
    if (!line.Empty() && line.Get().back() == '\r')
    {
        line.PopBack();
    }

    Outcome outcome = Outcome::Read;
    // Tested first, so a line cut short by a failed read is not taken as a password.
    if (result == IByteSource::Result::Failed)
    {
        outcome = Outcome::Unreadable;
    }
    else if (!anything)
    {
        outcome = Outcome::Missing;
    }
    else if (tooLong || line.Size() > MaxLength)
    {
        outcome = Outcome::TooLong;
    }
    else if (line.Get().find('\0') != std::string::npos)
    {
        outcome = Outcome::ZeroByte;
    }
    if (outcome != Outcome::Read)
    {
        line.Clear();
    }
    return outcome;
}

std::string PasswordLine::Problem(Outcome outcome, const std::string& what, const boost::system::error_code& error)
{
    switch (outcome)
    {
    case Outcome::Read:
        break;
    case Outcome::Missing:
        return "no " + what + " on standard input (an empty password is an empty line)";
    case Outcome::TooLong:
        return "the " + what + " is longer than " + std::to_string(MaxLength) + " characters";
    case Outcome::ZeroByte:
        return "the " + what + " line holds a zero byte, which a PKCS#12 password cannot carry";
    case Outcome::Unreadable:
        return "standard input cannot be read: " + error.message();
    }
    return std::string();
}

}} // namespace Torvex::Core
