/*
 * Starts a program with fork and execv, joins its three standard streams to pipes, and moves the
 * data in one poll loop until both outputs reach end of file. It then closes what is left, reaps
 * the child and turns the wait status into an exit code. A return before that point keeps the
 * default code of -1.
 */
#include "VornChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornTest {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, const std::string& input)
{
    ChildResult result;
    int in[2];
    int out[2];
    int err[2];
    // dup2 does not copy the close-on-exec flag, so the new program keeps its standard streams but
    // not the original pipe ends. Otherwise it would hold the write end of its own input and never
    // see end of file there.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    {
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (const auto& variable : environment)
        {
            // An empty value removes the variable, so a map entry cannot set one to the empty
            // string.
            if (variable.second.empty())
            {
                ::unsetenv(variable.first.c_str());
            }
            else
            {
                ::setenv(variable.first.c_str(), variable.second.c_str(), 1);
            }
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execv needs the closing null pointer. It returns only on failure, and _exit then ends
        // the child with 127 without running exit handlers copied from the parent.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0)
    {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }

    // Feed the input and drain both outputs together, so that no pipe fills up.
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty())
    {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true;
    bool errOpen = true;
    // End of file arrives once no write end is open, which is why the parent closed its own out[1]
    // and err[1] above.
    while (outOpen || errOpen)
    {
        // poll skips a negative descriptor and sets its revents to 0, so a finished stream keeps
        // its slot and the indexes below stay valid.
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break;
        }
        char buffer[4096];
        for (int i = 0; i < 2; ++i)
        {
            // Events other than POLLIN count too: a hang-up without data must still reach the read
            // that returns 0 and ends this stream.
            if (fds[i].revents != 0)
            {
                const ssize_t count = ::read(fds[i].fd, buffer, sizeof(buffer));
                if (count > 0)
                {
                    (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(count));
                }
                else
                {
                    (i == 0 ? outOpen : errOpen) = false;
                }
            }
        }
        if (inFd >= 0 && fds[2].revents != 0)
        {
            const ssize_t count = ::write(inFd, input.data() + written, input.size() - written);
            if (count > 0)
            {
                written += static_cast<std::size_t>(count);
            }
            if (count <= 0 || written == input.size())
            {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
    {
        ::close(inFd);
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
    {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

} // namespace VornTest
