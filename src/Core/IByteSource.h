#pragma once

#include <boost/system/error_code.hpp>

namespace Torvex { namespace Core {

// A stream read one byte at a time, so that nothing after what the reader wants is taken.
class IByteSource
{
public:
    enum class Result
    {
        Byte,
        End,
        Failed,
    };

    virtual ~IByteSource() = default;

    // The next byte; End when the input is over; Failed with the system's error otherwise.
    virtual Result Next(char& byte, boost::system::error_code& error) = 0;
};

}} // namespace Torvex::Core
