/*
 * Supplies the Linux side of the fault hook: a reader that gives the current SIGSEGV handler as a
 * number, and a factory for the object that installs it.
 */
#include "Application/CrashHandlerHook.h"

#include "Application/WindowsUnhandledExceptionHandler.h"

#include <csignal>

namespace Torvex { namespace Testing {

namespace {

std::uintptr_t SegmentationFaultHandler()
{
    struct sigaction action {};
    // With a null new action, sigaction just reports the current one.
    sigaction(SIGSEGV, nullptr, &action);
    return reinterpret_cast<std::uintptr_t>(action.sa_sigaction);
}

} // namespace

HookCase FaultHook()
{
    return {"FaultSignals", &SegmentationFaultHandler,
            [] { return std::shared_ptr<void>(std::make_shared<Application::WindowsUnhandledExceptionHandler>()); }};
}

}} // namespace Torvex::Testing
