/*
 * Runs a function in a forked child and brings its text back through a pipe, so that what it
 * changes in its own process does not reach the parent. The child may first give up root, then
 * writes its result and exits. The parent reads until the pipe closes and only then collects the
 * exit status; waiting first could block both once the output filled the pipe.
 */
#include "Framework/FrameworkChildProcess.h"

#include "Support/Pipe.h"

#include <cerrno>
#include <exception>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool SwitchToNobody(std::string& failure)
{
    if (geteuid() != 0)
    {
        return true;
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
    {
        failure = "no account named nobody";
        return false;
    }
    // The order matters: groups can be changed only while the process is still root, so setuid
    // comes last.
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
    {
        failure = "cannot switch to nobody";
        return false;
    }
    return true;
}

void WriteAll(int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size())
    {
        // One write may take only part of the text, so the loop goes on from written.
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace

std::string RunInChild(const std::function<std::string()>& body, bool asNormalUser)
{
    Torvex::Test::Pipe channel;
    const pid_t child = fork();
    if (child < 0)
    {
        return "fork failed";
    }
    if (child == 0)
    {
        channel.CloseReadEnd();
        std::string result;
        // If the switch fails, body does not run and result carries the reason to the parent.
        if (!asNormalUser || SwitchToNobody(result))
        {
            try
            {
                result = body();
            }
            catch (const std::exception& error)
            {
                result = std::string("exception: ") + error.what();
            }
        }
        WriteAll(channel.WriteEnd(), result);
        // Leave without exit handlers: they belong to the parent's services and test framework.
        _exit(0);
    }
    // While the parent held its own write end open, read would never report the end of the data.
    channel.CloseWriteEnd();
    std::string output;
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = read(channel.ReadEnd(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return "child failed: " + output;
    }
    return output;
}
