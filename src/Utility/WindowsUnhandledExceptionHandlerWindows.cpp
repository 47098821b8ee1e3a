#include "Utility/WindowsUnhandledExceptionHandler.h"

namespace Torvex { namespace Utility {

// The unhandled-exception filter is not installed on Windows yet: a processor fault ends the
// process with the system's own report and exit code, without a log entry.
struct WindowsUnhandledExceptionHandler::State
{
};

WindowsUnhandledExceptionHandler::WindowsUnhandledExceptionHandler() : state_(std::make_unique<State>())
{
}

WindowsUnhandledExceptionHandler::~WindowsUnhandledExceptionHandler() = default;

}} // namespace Torvex::Utility
