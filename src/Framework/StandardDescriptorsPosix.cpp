#include "Framework/StandardDescriptors.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Torvex { namespace Framework {

void StandardDescriptors::EnsureOpen()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
    {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
        {
            continue;
        }
        // The lowest free number is the closed one: the lower ones are open by now.
        const int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor)
        {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}

void StandardDescriptors::IgnoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}} // namespace Torvex::Framework
