#include "Application/WindowsCrtErrorHandler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <windows.h>

namespace Torvex { namespace Application {

namespace {

void OnInvalidParameterHook(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                            unsigned int line, std::uintptr_t)
{
    if (const WindowsCrtErrorHandler* handler = WindowsCrtErrorHandler::Installed())
    {
        handler->OnInvalidParameter(expression, function, file, line);
    }
    std::abort();
}

void OnPureCallHook()
{
    if (const WindowsCrtErrorHandler* handler = WindowsCrtErrorHandler::Installed())
    {
        handler->OnPureCall();
    }
    std::abort();
}

using SetInvalidParameterFunction = _invalid_parameter_handler(__cdecl*)(_invalid_parameter_handler);

// MinGW's _set_invalid_parameter_handler keeps the handler in the program, where only MinGW's own
// code looks for it; the system's msvcrt.dll reports through the handler set with its own
// function, which older versions (and Wine's) do not have.
SetInvalidParameterFunction SystemSetInvalidParameterHandler()
{
    const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
    const FARPROC function = runtime == nullptr ? nullptr : GetProcAddress(runtime, "_set_invalid_parameter_handler");
    return reinterpret_cast<SetInvalidParameterFunction>(reinterpret_cast<void*>(function));
}

} // namespace

// The C run-time's handlers in force before ours.
struct WindowsCrtErrorHandler::PlatformHooks
{
    _invalid_parameter_handler previousInvalidParameter = nullptr;
    SetInvalidParameterFunction systemSetInvalidParameter = nullptr;
    _invalid_parameter_handler previousSystemInvalidParameter = nullptr;
    _purecall_handler previousPureCall = nullptr;
};

WindowsCrtErrorHandler::WindowsCrtErrorHandler()
    : previousInstalled_(Install(this)), hooks_(std::make_unique<PlatformHooks>())
{
    hooks_->previousInvalidParameter = _set_invalid_parameter_handler(&OnInvalidParameterHook);
    hooks_->systemSetInvalidParameter = SystemSetInvalidParameterHandler();
    if (hooks_->systemSetInvalidParameter != nullptr)
    {
        hooks_->previousSystemInvalidParameter = hooks_->systemSetInvalidParameter(&OnInvalidParameterHook);
    }
    hooks_->previousPureCall = _set_purecall_handler(&OnPureCallHook);
}

WindowsCrtErrorHandler::~WindowsCrtErrorHandler()
{
    if (hooks_->previousInvalidParameter != nullptr)
    {
        _set_invalid_parameter_handler(hooks_->previousInvalidParameter);
    }
    if (hooks_->previousSystemInvalidParameter != nullptr)
    {
        hooks_->systemSetInvalidParameter(hooks_->previousSystemInvalidParameter);
    }
    if (hooks_->previousPureCall != nullptr)
    {
        _set_purecall_handler(hooks_->previousPureCall);
    }
    Install(previousInstalled_);
}

}} // namespace Torvex::Application

// GCC's code calls this from the vtable slot of a pure virtual method, not the C run-time's
// _purecall. Defined here, it takes the place of the C++ run-time's own definition for the whole
// program.
extern "C" [[noreturn]] void __cxa_pure_virtual()
{
    if (const Torvex::Application::WindowsCrtErrorHandler* handler = Torvex::Application::WindowsCrtErrorHandler::Installed())
    {
        handler->OnPureCall();
    }
    std::fputs("pure virtual method called\n", stderr);
    std::terminate();
}
