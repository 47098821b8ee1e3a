/*
 * Runs another program to its end and returns what it wrote and how it ended. Three pipes carry
 * the standard streams: the parent writes the input, closes that pipe, drains output and errors
 * together with poll until both end, and then waits for the child. Closing the unused pipe ends in
 * the parent is what lets each side see end of file.
 */
#include "Quorvel/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QuorvelTest {

namespace {

struct Pipe
{
    int ends[2] = {-1, -1};
    Pipe()
    {
        // Close-on-exec keeps spare copies of the pipe ends out of the new program; an inherited
        // write end of its own input would keep it from ever seeing end of file.
        if (pipe2(ends, O_CLOEXEC) != 0)
        {
            throw std::runtime_error("pipe failed");
        }
    }
    ~Pipe()
    {
        CloseEnd(0);
        CloseEnd(1);
    }
    void CloseEnd(int end)
    {
        // The -1 mark makes a second close do nothing, so the destructor skips ends that were
        // closed early.
        if (ends[end] >= 0)
        {
            close(ends[end]);
            ends[end] = -1;
        }
    }
};

} // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, const std::string& input)
{
    Pipe in;
    Pipe out;
    Pipe err;
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());

    const pid_t child = fork();
    if (child < 0)
    {
        throw std::runtime_error("fork failed");
    }
    if (child == 0)
    {
        // dup2 makes copies without the close-on-exec flag, so these three survive execv.
        dup2(in.ends[0], STDIN_FILENO);
        dup2(out.ends[1], STDOUT_FILENO);
        dup2(err.ends[1], STDERR_FILENO);
        for (const auto& variable : environment)
        {
            if (variable.second.empty())
            {
                unsetenv(variable.first.c_str());
            }
            else
            {
                setenv(variable.first.c_str(), variable.second.c_str(), 1);
            }
        }
        std::vector<char*> argv;
        for (std::string& text : argumentTexts)
        {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; the caller then sees exit code 127. _exit skips exit
        // handlers and the flushing of stdio buffers copied from the parent.
        _exit(127);
    }

    // A child that ends without reading its input must not take the test down with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    in.CloseEnd(0);
    out.CloseEnd(1);
    err.CloseEnd(1);
    if (!input.empty())
    {
        const ssize_t written = write(in.ends[1], input.data(), input.size());
        (void)written;
    }
    in.CloseEnd(1);

    ChildResult result;
    pollfd streams[2] = {{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}};
    std::string* targets[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0)
    {
        if (poll(streams, 2, -1) < 0 && errno != EINTR)
        {
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            // Any event counts, not just POLLIN: a closed writer may report POLLHUP alone, and the
            // read below then returns 0.
            if (streams[i].fd < 0 || streams[i].revents == 0)
            {
                continue;
            }
            char buffer[4096];
            const ssize_t count = read(streams[i].fd, buffer, sizeof buffer);
            if (count <= 0)
            {
                // poll ignores a negative descriptor; the Pipe still owns the real one and closes
                // it.
                streams[i].fd = -1;
                --open;
            }
            else
            {
                targets[i]->append(buffer, static_cast<std::size_t>(count));
            }
        }
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
    {
        result.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace QuorvelTest
