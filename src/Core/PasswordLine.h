#pragma once

#include "Core/IByteSource.h"
#include "Core/WipedString.h"

#include <boost/system/error_code.hpp>

#include <cstddef>
#include <string>

namespace Torvex { namespace Core {

// Reads a password given as a line of input: the first line, without its line end (LF or CR LF).
class PasswordLine
{
public:
    // The longest password taken.
    static constexpr std::size_t MaxLength = 4096;

    enum class Outcome
    {
        Read,
        // No byte at all before the end of the input (an empty password is an empty line).
        Missing,
        TooLong,
        // OpenSSL takes the password as a C string: it would end at the zero byte and drop the rest.
        ZeroByte,
        Unreadable,
    };

    PasswordLine() = delete;

    // Reads up to the line end. Reading stops one byte past the bound (a line of any length must
    // not take memory or time without end); `line` is left empty unless the outcome is Read.
    static Outcome Read(IByteSource& input, WipedString& line, boost::system::error_code& error);

    // Why a line was refused, naming the password as `what` ("password", "new password").
    static std::string Problem(Outcome outcome, const std::string& what, const boost::system::error_code& error);
};

}} // namespace Torvex::Core
