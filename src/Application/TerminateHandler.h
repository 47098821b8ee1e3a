#pragma once

#include "Core/ThreadLocalSingleton.h"

#include <exception>
#include <string>

namespace Torvex { namespace Application {

// Turns std::terminate into one fatal log entry with the stack trace, then abort(). Installed
// (std::set_terminate) while the object exists; the previous handler is put back when it is
// destroyed. On Linux the terminate handler is process-wide, so the runner's instance covers
// every thread.
class TerminateHandler : public Core::ThreadLocalSingleton<TerminateHandler, Core::CreationPolicyNew<TerminateHandler>>
{
public:
    TerminateHandler();
    ~TerminateHandler() override;

private:
    [[noreturn]] static void OnTerminate();

    std::terminate_handler previous_;
    TerminateHandler* previousInstalled_;
    std::string message_;
};

}} // namespace Torvex::Application
