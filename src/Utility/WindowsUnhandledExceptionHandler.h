#pragma once

#include "Utility/Singleton.h"

#include <array>
#include <memory>
#include <string>

#include <signal.h>
#include <ucontext.h>

namespace Torvex { namespace Utility {

// Turns a processor fault that nothing else handles into one fatal log entry that describes it,
// with the stack of the interrupted code. On Linux these are the signals SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGTRAP; their handler runs on an alternate stack of the creating thread,
// so that a stack overflow on that thread is reported too. After the report the signal's
// default action is restored and the signal raised again: the process still ends by it, with
// its usual exit status and core dump. A second fault during a report ends the process at once.
// The handlers are installed while the object exists; the previous ones are put back when it is
// destroyed.
class WindowsUnhandledExceptionHandler
    : public Singleton<WindowsUnhandledExceptionHandler, CreationPolicyNew<WindowsUnhandledExceptionHandler>,
                       LifetimePolicyAtExit<WindowsUnhandledExceptionHandler>>
{
public:
    // Throws RuntimeException when the alternate stack or a handler cannot be installed.
    WindowsUnhandledExceptionHandler();
    ~WindowsUnhandledExceptionHandler() override;

    // The signals handled.
    static const std::array<int, 5>& Signals();

    // The fault in the words of the exception record: "Exception at 0x" and the instruction
    // address (16 hexadecimal digits), ": (0x" and the exception code (8 digits), ") ", the
    // code's name, for access violations and in-page errors the access, and then
    // "\nStack Trace\n" with the frames of the interrupted stack (from `context`).
    static std::wstring Describe(const siginfo_t& info, const ucontext_t* context);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}} // namespace Torvex::Utility
