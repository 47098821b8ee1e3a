#include "Application/ChildRun.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Torvex { namespace Testing {

namespace {

std::string ReadWhole(const boost::filesystem::path& file)
{
    std::ifstream stream(file.string(), std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

TemporaryFolder::TemporaryFolder()
    : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("torvex-test-%%%%-%%%%-%%%%"))
{
    boost::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder()
{
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const boost::filesystem::path& folder, const ProcessOptions& options)
{
    const std::string outputPath = (folder / "stdout.txt").string();
    const std::string errorPath = (folder / "stderr.txt").string();

    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::string> environment = options.environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string name = NameOf(*entry);
        const bool replaced = std::any_of(environment.begin(), environment.end(),
                                          [&name](const std::string& own) { return NameOf(own) == name; });
        if (!replaced)
        {
            environment.emplace_back(*entry);
        }
    }
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
    {
        environmentPointers.push_back(entry.data());
    }
    environmentPointers.push_back(nullptr);
    std::vector<std::string> argumentCopies;
    argumentCopies.push_back(program);
    argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argumentPointers;
    for (std::string& argument : argumentCopies)
    {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
    {
        throw std::runtime_error("fork failed");
    }
    if (child == 0)
    {
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0 || errors < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(errors, STDERR_FILENO) < 0)
        {
            _exit(125);
        }
        if (options.addressSpaceLimit != RLIM_INFINITY)
        {
            const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
            {
                _exit(126);
            }
        }
        execve(program.c_str(), argumentPointers.data(), environmentPointers.data());
        _exit(127);
    }
    ProcessResult result;
    while (waitpid(child, &result.status, 0) < 0)
    {
        if (errno != EINTR)
        {
            throw std::runtime_error("waitpid failed");
        }
    }
    result.output = ReadWhole(outputPath);
    result.errors = ReadWhole(errorPath);
    return result;
}

std::vector<LogEntry> ReadLogEntries(const boost::filesystem::path& folder)
{
    std::vector<boost::filesystem::path> files;
    if (boost::filesystem::is_directory(folder))
    {
        for (const auto& entry : boost::filesystem::directory_iterator(folder))
        {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());

    static const std::regex prefix(
        R"(^\[([FEID]) \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z [+-]\d\d:\d\d +\d+ +([0-9a-f]+|\{Not-any-thread\})\] )");
    std::vector<LogEntry> entries;
    for (const auto& file : files)
    {
        std::istringstream lines(ReadWhole(file));
        std::string line;
        while (std::getline(lines, line))
        {
            std::smatch match;
            if (std::regex_search(line, match, prefix))
            {
                entries.push_back({match[1].str()[0], match.suffix().str()});
            }
            else if (entries.empty())
            {
                entries.push_back({'?', line});
            }
            else
            {
                entries.back().text += '\n' + line;
            }
        }
    }
    return entries;
}

bool ParseFrames(const std::string& trace, std::vector<TraceFrame>& frames)
{
    static const std::regex known(R"(^([^:<][^:]*): ([0-9A-F]+)$)");
    static const std::regex unknown(R"(^<unknown>:([0-9A-F]{16})$)");
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
    {
        std::smatch match;
        if (std::regex_match(line, match, known))
        {
            frames.push_back({match[1].str(), std::stoull(match[2].str(), nullptr, 16)});
        }
        else if (std::regex_match(line, match, unknown))
        {
            frames.push_back({std::string(), std::stoull(match[1].str(), nullptr, 16)});
        }
        else
        {
            return false;
        }
    }
    return true;
}

std::vector<std::string> FunctionsAt(const std::string& module, const std::vector<TraceFrame>& frames,
                                     const std::string& moduleName, const boost::filesystem::path& folder)
{
    // With the functions inlined at each address too.
    std::vector<std::string> arguments = {"-f", "-i", "-C", "-e", module};
    for (const TraceFrame& frame : frames)
    {
        if (frame.module == moduleName && frame.offset > 0)
        {
            for (const unsigned long long offset : {frame.offset, frame.offset - 1})
            {
                std::ostringstream text;
                text << std::hex << "0x" << offset;
                arguments.push_back(text.str());
            }
        }
    }
    const ProcessResult result = RunProcess("/usr/bin/addr2line", arguments, folder);
    // Two lines a function: its name, then the source position.
    std::vector<std::string> functions;
    std::istringstream lines(result.output);
    std::string function;
    std::string position;
    while (std::getline(lines, function) && std::getline(lines, position))
    {
        functions.push_back(function);
    }
    return functions;
}

}} // namespace Torvex::Testing
