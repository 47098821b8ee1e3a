#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Framework {

// Where ApplicationInfo's facts come from on Windows: the module file name, the current
// directory, the process's command line and its id. ApplicationInfoWindows.cpp also holds the
// Windows form of ApplicationInfo's constructor.
class ApplicationInfoWindows
{
public:
    // GetModuleFileNameW of the program; empty when it cannot be read.
    static std::wstring ReadExecutablePath();
    // GetCurrentDirectoryW; empty when it cannot be read.
    static std::wstring ReadWorkingDirectory();
    // The process's arguments, program name first, split from GetCommandLineW by the system's
    // own rules (CommandLineToArgvW). Throws RuntimeException with the system error code.
    static std::vector<std::wstring> ReadArguments();
    static std::uint64_t ReadProcessId();

    // The arguments from index 1 on, each preceded by one blank once the result is not empty.
    static std::wstring JoinArguments(const std::vector<std::wstring>& arguments);
    // Splits a path at its last "\" or "/" into the directory before it and the name after it.
    static void SplitPath(const std::wstring& path, std::wstring& directory, std::wstring& name);
};

}} // namespace Torvex::Framework
