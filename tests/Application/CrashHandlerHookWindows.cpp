#include "Application/CrashHandlerHook.h"

#include "Application/WindowsUnhandledExceptionHandler.h"

#include <windows.h>

namespace Torvex { namespace Testing {

namespace {

// The system only tells the filter in force when another replaces it: put it straight back.
std::uintptr_t UnhandledExceptionFilter()
{
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = ::SetUnhandledExceptionFilter(nullptr);
    ::SetUnhandledExceptionFilter(filter);
    return reinterpret_cast<std::uintptr_t>(filter);
}

} // namespace

HookCase FaultHook()
{
    return {"UnhandledExceptionFilter", &UnhandledExceptionFilter,
            [] { return std::shared_ptr<void>(std::make_shared<Application::WindowsUnhandledExceptionHandler>()); }};
}

}} // namespace Torvex::Testing
