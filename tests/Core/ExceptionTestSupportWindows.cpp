#include "Core/ExceptionTestSupport.h"

#include "Core/HandleWindows.h"

#include <memory>
#include <stdexcept>

#include <windows.h>

namespace ExceptionTestSupport {

namespace {

// The system's message for `error` in the ANSI code page, without its line end and final full stop.
std::string SystemMessage(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const Torvex::Core::LocalMemoryWindows<wchar_t> owner(buffer);
    if (length == 0)
    {
        throw std::runtime_error("the system has no message for error " + std::to_string(error));
    }
    const int size = ::WideCharToMultiByte(CP_ACP, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, buffer, static_cast<int>(length), &text[0], size, nullptr, nullptr);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.')
    {
        text.pop_back();
    }
    return text;
}

} // namespace

// The system category holds the system's own error numbers, rendered with its message table.
std::vector<SystemErrorCase> SystemErrorCases()
{
    return {
        {ERROR_FILE_NOT_FOUND, SystemMessage(ERROR_FILE_NOT_FOUND) + " (system:2)"},
        {ERROR_ACCESS_DENIED, SystemMessage(ERROR_ACCESS_DENIED) + " (system:5)"},
    };
}

} // namespace ExceptionTestSupport
