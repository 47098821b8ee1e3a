#include "Support/Pipe.h"

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace Torvex { namespace Test {

namespace {

void CloseEnd(int& end)
{
    if (end >= 0)
    {
        close(end);
        end = -1;
    }
}

} // namespace

Pipe::Pipe()
{
    if (pipe2(ends_, O_CLOEXEC) != 0)
    {
        throw std::runtime_error("pipe failed");
    }
}

Pipe::~Pipe()
{
    CloseEnd(ends_[0]);
    CloseEnd(ends_[1]);
}

void Pipe::CloseReadEnd()
{
    CloseEnd(ends_[0]);
}

void Pipe::CloseWriteEnd()
{
    CloseEnd(ends_[1]);
}

}} // namespace Torvex::Test
