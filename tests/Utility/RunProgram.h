/*
 * Forks a child whose standard output is a pipe, reads that pipe to its end and then waits for the
 * child's status. The parent closes its own write end first, or the read would never see the end.
 * Reading comes before waiting because a child that fills the pipe blocks until someone reads.
 */
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

struct ProgramResult
{
    int exitCode = -1;    // -1 when the program did not exit normally
    std::string output;   // standard output
};

// Runs `arguments[0]` (a path, no shell) with the arguments and collects its standard output.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments)
{
    ProgramResult result;
    int pipeEnds[2];
    if (arguments.empty() || ::pipe(pipeEnds) != 0)
    {
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execvp finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child < 0)
    {
        ::close(pipeEnds[0]);
        return result;
    }
    char chunk[4096];
    for (;;)
    {
        const ssize_t count = ::read(pipeEnds[0], chunk, sizeof chunk);
        // A signal that interrupts the read is no end of output, so the read is tried again.
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        result.output.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A program that could not be started yields 127 from the child's _exit; one killed by a
    // signal keeps -1.
    if (WIFEXITED(status))
    {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

} // namespace TestSupport
