/*
 * Reads standard input one byte per system call, setting `error` only when a read fails.
 */
#include "Core/StandardInputBytes.h"

#include <cerrno>
#include <unistd.h>

namespace Torvex { namespace Core {

IByteSource::Result StandardInputBytes::Next(char& byte, boost::system::error_code& error)
{
    while (true)
    {
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count == 1)
        {
            return Result::Byte;
        }
        if (count == 0)
        {
            return Result::End;
        }
        // A signal that interrupts the read before any byte arrives is no failure, so the loop
        // tries again.
        if (errno != EINTR)
        {
            error = boost::system::error_code(errno, boost::system::system_category());
            return Result::Failed;
        }
    }
}

}} // namespace Torvex::Core
