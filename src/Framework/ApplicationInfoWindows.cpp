/*
 * Collects facts about the running process from Win32 calls and stores them in ApplicationInfo
 * when it is constructed. The constructor reads the executable path first, because the directory
 * and name are cut from it, then the arguments, working directory and process id. The two path
 * readers report failure as an empty string, while a failed argument split throws and so ends the
 * construction.
 */
#include "Framework/ApplicationInfoWindows.h"

#include "Framework/ApplicationInfo.h"
#include "Core/HandleWindows.h"
#include "Core/LastErrorCodeWindows.h"
#include "Core/RuntimeException.h"

#include <boost/system/error_code.hpp>

#include <memory>

#include <windows.h>
#include <shellapi.h>

namespace Torvex { namespace Framework {

namespace {

// Long paths may exceed MAX_PATH; the buffer grows up to the system's path limit.
constexpr DWORD LongestPath = 32768;

} // namespace

std::wstring ApplicationInfoWindows::ReadExecutablePath()
{
    // The call does not tell the needed size, so the buffer doubles until the path fits: 260
    // characters, then 520, then 1040.
    for (DWORD size = MAX_PATH; size <= LongestPath; size *= 2)
    {
        std::wstring buffer(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, &buffer[0], size);
        if (length == 0)
        {
            return std::wstring();
        }
        // A result that fills the whole buffer was cut off.
        if (length < size)
        {
            buffer.resize(length);
            return buffer;
        }
    }
    return std::wstring();
}

std::wstring ApplicationInfoWindows::ReadWorkingDirectory()
{
    // Asked with no buffer, the system returns the size including the terminator; the second call
    // returns the length without it. For "C:\ab" that is 6, then 5. A second result of 6 or more
    // means the directory changed to a longer one in between.
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
    {
        return std::wstring();
    }
    std::wstring buffer(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, &buffer[0]);
    if (length == 0 || length >= needed)
    {
        return std::wstring();
    }
    buffer.resize(length);
    return buffer;
}

std::vector<std::wstring> ApplicationInfoWindows::ReadArguments()
{
    int count = 0;
    const Core::LocalMemoryWindows<wchar_t*> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!arguments)
    {
        throw Core::RuntimeException(TORVEX_THROW_LOCATION) << Core::TagErrorCode(Core::LastErrorCode());
    }
    // The pointers lead into the block that `arguments` holds, so the strings are copied out
    // before it goes.
    return std::vector<std::wstring>(arguments.get(), arguments.get() + count);
}

std::uint64_t ApplicationInfoWindows::ReadProcessId()
{
    return ::GetCurrentProcessId();
}

std::wstring ApplicationInfoWindows::JoinArguments(const std::vector<std::wstring>& arguments)
{
    std::wstring joined;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        if (!joined.empty())
        {
            joined += L' ';
        }
        joined += arguments[i];
    }
    return joined;
}

void ApplicationInfoWindows::SplitPath(const std::wstring& path, std::wstring& directory, std::wstring& name)
{
    // "C:\app\run.exe" gives "C:\app" and "run.exe". `directory` is assigned before `name` is cut,
    // so `path` must not be the same string as `directory`.
    const std::wstring::size_type separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
    {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, separator);
    name = path.substr(separator + 1);
}

// The Windows form of ApplicationInfo's constructor.
ApplicationInfo::ApplicationInfo()
{
    executablePath_ = ApplicationInfoWindows::ReadExecutablePath();
    ApplicationInfoWindows::SplitPath(executablePath_, executableDirectory_, executableName_);
    commandLine_ = ApplicationInfoWindows::JoinArguments(ApplicationInfoWindows::ReadArguments());
    workingDirectory_ = ApplicationInfoWindows::ReadWorkingDirectory();
    processId_ = ApplicationInfoWindows::ReadProcessId();
}

ApplicationInfo::~ApplicationInfo() = default;

}} // namespace Torvex::Framework
