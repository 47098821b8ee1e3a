#pragma once

#include "Utility/Singleton.h"

#include <string>

namespace Torvex { namespace Utility {

// Turns the C++ run-time's fatal error reports into one fatal log entry with the stack trace,
// then abort(). On Linux the one such report is a call of a pure virtual method: the program
// defines the run-time's pure-call entry itself, which reports here while a handler exists and
// otherwise behaves as the run-time's own (a message on standard error and std::terminate).
class WindowsCrtErrorHandler
    : public Singleton<WindowsCrtErrorHandler, CreationPolicyNew<WindowsCrtErrorHandler>,
                       LifetimePolicyAtExit<WindowsCrtErrorHandler>>
{
public:
    WindowsCrtErrorHandler();
    ~WindowsCrtErrorHandler() override;

    // Logs the pure-call report and ends the process.
    [[noreturn]] void OnPureCall() const;

    // The handler in force, null when none exists.
    static const WindowsCrtErrorHandler* Installed();

private:
    const WindowsCrtErrorHandler* previousInstalled_;
    std::string pureCallMessage_;
};

}} // namespace Torvex::Utility
