#include "Support/RunChild.h"

#include "Support/Pipe.h"

#include <cerrno>
#include <csignal>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Torvex { namespace Test {

namespace {

std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The inherited environment with the changes made.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (changes.count(NameOf(*entry)) == 0)
        {
            environment.emplace_back(*entry);
        }
    }
    for (const auto& change : changes)
    {
        if (!change.second.empty())
        {
            environment.push_back(change.first + "=" + change.second);
        }
    }
    return environment;
}

// The file to execute: `program` itself when it names a path, else the first executable of that
// name in the child's PATH.
std::string Executable(const std::string& program, const std::vector<std::string>& environment)
{
    if (program.find('/') != std::string::npos)
    {
        return program;
    }
    std::string search = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& entry : environment)
    {
        if (NameOf(entry) == "PATH")
        {
            search = entry.substr(5);
        }
    }
    std::istringstream folders(search);
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
        {
            return candidate;
        }
    }
    return program;
}

// Pointers into `texts` ending with a null pointer, as execve takes them.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
    {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Appends what the descriptor has to `target`; false at the end of the stream.
bool Drain(int descriptor, std::string& target)
{
    char buffer[4096];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
    {
        return true;
    }
    if (count <= 0)
    {
        return false;
    }
    target.append(buffer, static_cast<std::size_t>(count));
    return true;
}

} // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options)
{
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> environment = ChildEnvironment(options.environment);
    std::vector<char*> environmentPointers = Pointers(environment);
    const std::string executable = Executable(program, environment);
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argumentPointers = Pointers(argumentTexts);
    Pipe input;
    Pipe output;
    Pipe errors;
    // Written as far as the pipe takes it, so that a child busy writing is drained meanwhile.
    if (fcntl(input.WriteEnd(), F_SETFL, O_NONBLOCK) != 0)
    {
        throw std::runtime_error("fcntl failed");
    }

    Core::FileDescriptorPosix outputFile(
        options.outputFile.empty() ? -1 : open(options.outputFile.c_str(), O_WRONLY | O_CLOEXEC));
    if (!options.outputFile.empty() && !outputFile.IsOpen())
    {
        throw std::runtime_error("cannot open " + options.outputFile);
    }

    const pid_t child = fork();
    if (child < 0)
    {
        throw std::runtime_error("fork failed");
    }
    if (child == 0)
    {
        if (dup2(input.ReadEnd(), STDIN_FILENO) < 0
            || dup2(outputFile.IsOpen() ? outputFile.Get() : output.WriteEnd(), STDOUT_FILENO) < 0
            || dup2(errors.WriteEnd(), STDERR_FILENO) < 0)
        {
            _exit(125);
        }
        for (const int descriptor : options.closedDescriptors)
        {
            close(descriptor);
        }
        // This process ignores SIGPIPE (below); the program starts with the default.
        std::signal(SIGPIPE, SIG_DFL);
        if (options.addressSpaceLimit != 0)
        {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit), static_cast<rlim_t>(options.addressSpaceLimit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
            {
                _exit(126);
            }
        }
        if (options.fileSizeLimit != 0)
        {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            {
                _exit(126);
            }
        }
        // The alarm outlives execve; its default action ends the program.
        if (options.killAfterSeconds != 0)
        {
            alarm(options.killAfterSeconds);
        }
        execve(executable.c_str(), argumentPointers.data(), environmentPointers.data());
        _exit(127);
    }

    // A child that ends without reading its input must not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    outputFile.Close();
    input.CloseReadEnd();
    output.CloseWriteEnd();
    errors.CloseWriteEnd();
    std::size_t written = 0;
    if (options.input.empty())
    {
        input.CloseWriteEnd();
    }

    // The input is fed and both outputs drained together, so that no pipe fills up.
    ChildResult result;
    while (output.ReadEnd() >= 0 || errors.ReadEnd() >= 0)
    {
        pollfd streams[3] = {{output.ReadEnd(), POLLIN, 0}, {errors.ReadEnd(), POLLIN, 0}, {input.WriteEnd(), POLLOUT, 0}};
        if (poll(streams, 3, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break;
        }
        if (streams[0].revents != 0 && !Drain(streams[0].fd, result.output))
        {
            output.CloseReadEnd();
        }
        if (streams[1].revents != 0 && !Drain(streams[1].fd, result.errors))
        {
            errors.CloseReadEnd();
        }
        if (streams[2].revents != 0)
        {
            const ssize_t count = write(streams[2].fd, options.input.data() + written, options.input.size() - written);
            if (count > 0)
            {
                written += static_cast<std::size_t>(count);
            }
            if ((count < 0 && errno != EINTR && errno != EAGAIN) || written == options.input.size())
            {
                input.CloseWriteEnd();
            }
        }
    }
    // A child still reading its input sees its end now.
    input.CloseWriteEnd();

    while (waitpid(child, &result.status, 0) < 0)
    {
        if (errno != EINTR)
        {
            throw std::runtime_error("waitpid failed");
        }
    }
    if (WIFEXITED(result.status))
    {
        result.exitCode = WEXITSTATUS(result.status);
    }
    else if (WIFSIGNALED(result.status))
    {
        result.signal = WTERMSIG(result.status);
        result.timedOut = options.killAfterSeconds != 0 && result.signal == SIGALRM;
    }
    return result;
}

}} // namespace Torvex::Test
