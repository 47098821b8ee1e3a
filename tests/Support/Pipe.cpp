/*
 * Makes the pipe and hands both descriptors to the private constructor; close-on-exec is set in
 * the same system call.
 */
#include "Support/Pipe.h"

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace Torvex { namespace Test {

namespace {

std::array<int, 2> OpenPipe()
{
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
    {
        throw std::runtime_error("pipe failed");
    }
    return ends;
}

} // namespace

Pipe::Pipe() : Pipe(OpenPipe()) {}

}} // namespace Torvex::Test
