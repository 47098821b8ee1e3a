#pragma once

#include "Core/Singleton.h"

#include <memory>
#include <string>

namespace Torvex { namespace Application {

// Turns the C and C++ run-times' fatal error reports into one fatal log entry with the stack
// trace, then abort(). The reports are a call of a pure virtual method and, on Windows, an
// invalid parameter given to a C run-time function. The program defines the C++ run-time's
// pure-call entry itself, which reports here while a handler exists and otherwise behaves as the
// run-time's own (a message on standard error and std::terminate); on Windows the C run-time's
// invalid-parameter and pure-call handlers are installed as well, and the previous ones put back
// when the object goes away.
class WindowsCrtErrorHandler
    : public Core::Singleton<WindowsCrtErrorHandler, Core::CreationPolicyNew<WindowsCrtErrorHandler>,
                       Core::LifetimePolicyAtExit<WindowsCrtErrorHandler>>
{
public:
    WindowsCrtErrorHandler();
    ~WindowsCrtErrorHandler() override;

    // Logs the pure-call report and ends the process.
    [[noreturn]] void OnPureCall() const;

    // Logs the invalid-parameter report and ends the process. The texts come from the C run-time
    // and are null in its release form; then the report is the message and the trace.
    [[noreturn]] void OnInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                         unsigned int line) const;

    // The handler in force, null when none exists.
    static const WindowsCrtErrorHandler* Installed();

private:
    // The platform's run-time hooks that the handler replaced. The constructor and destructor
    // live beside the pure-call entry, so that a program that creates a handler links that entry.
    struct PlatformHooks;

    // Makes `handler` the one in force (null for none) and gives the one it replaces.
    static const WindowsCrtErrorHandler* Install(const WindowsCrtErrorHandler* handler);

    // Logs `text` (built only when Fatal is enabled), or the message alone when building it
    // fails, then ends the process.
    template <typename BuildText>
    [[noreturn]] void ReportAndAbort(const std::string& message, BuildText buildText) const;

    const WindowsCrtErrorHandler* previousInstalled_;
    std::string invalidParameterMessage_ = "A C runtime function was called with an invalid parameter";
    std::string pureCallMessage_ = "A pure virtual method was called";
    std::unique_ptr<PlatformHooks> hooks_;
};

}} // namespace Torvex::Application
