#pragma once

#include "Core/Singleton.h"

#include <memory>

namespace Torvex { namespace Application {

// Turns a processor fault that nothing else handles into one fatal log entry that describes it,
// with the stack of the interrupted code. On Windows this is the unhandled-exception filter: it
// describes each record of the exception chain and the stack of the faulting context, then
// leaves the end of the process to the system, whose exit code is the exception code. On Linux
// these are the signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP; their handler runs on an
// alternate stack of the creating thread, so that a stack overflow on that thread is reported
// too. After the report the signal's default action is restored and the signal raised again: the
// process still ends by it, with its usual exit status and core dump. A second fault during a
// report ends the process at once. The handlers are installed while the object exists; the
// previous ones are put back when it is destroyed.
class WindowsUnhandledExceptionHandler
    : public Core::Singleton<WindowsUnhandledExceptionHandler, Core::CreationPolicyNew<WindowsUnhandledExceptionHandler>,
                       Core::LifetimePolicyAtExit<WindowsUnhandledExceptionHandler>>
{
public:
    // Throws RuntimeException when the alternate stack or a handler cannot be installed.
    WindowsUnhandledExceptionHandler();
    ~WindowsUnhandledExceptionHandler() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}} // namespace Torvex::Application
