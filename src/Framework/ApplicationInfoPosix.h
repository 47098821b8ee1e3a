#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Framework {

// Where ApplicationInfo's facts come from on Linux: /proc/self, getcwd and getpid.
class ApplicationInfoPosix
{
public:
    // The target of /proc/self/exe; empty when it cannot be read or does not fit PATH_MAX.
    static std::string ReadExecutablePath();
    // The current directory; empty when it cannot be read or does not fit PATH_MAX.
    static std::string ReadWorkingDirectory();
    // The process's arguments, program name first, from /proc/self/cmdline.
    // Throws RuntimeException with errno when the file cannot be read.
    static std::vector<std::string> ReadArguments();
    static std::uint64_t ReadProcessId();

    // Splits the NUL-separated contents of a cmdline file into its arguments.
    static std::vector<std::string> SplitArguments(const std::string& contents);
    // The arguments from index 1 on, each preceded by one blank once the result is not empty.
    static std::wstring JoinArguments(const std::vector<std::string>& arguments);
    // Splits a path at its last "/" into the directory before it and the name after it.
    static void SplitPath(const std::string& path, std::string& directory, std::string& name);
};

}} // namespace Torvex::Framework
