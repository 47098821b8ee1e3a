#pragma once

#include <array>
#include <string>

#include <signal.h>
#include <ucontext.h>

namespace Torvex { namespace Application {

// The Linux side of WindowsUnhandledExceptionHandler: the fault signals it handles and the
// report it writes for one of them.
class WindowsUnhandledExceptionHandlerPosix
{
public:
    // The signals handled.
    static const std::array<int, 5>& Signals();
    // The fault in the words of the exception record: "Exception at 0x" and the instruction
    // address (16 hexadecimal digits), ": (0x" and the exception code (8 digits), ") ", the
    // code's name, for access violations and in-page errors the access, and then
    // "\nStack Trace\n" with the frames of the interrupted stack (from `context`).
    static std::wstring Describe(const siginfo_t& info, const ucontext_t* context);
};

}} // namespace Torvex::Application
