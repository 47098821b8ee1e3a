#include "Application/WindowsCrtErrorHandler.h"

#include <exception>

#include <unistd.h>

namespace Torvex { namespace Application {

// The C library has no hooks to set: the one report, the pure call, arrives through the entry
// defined below.
struct WindowsCrtErrorHandler::PlatformHooks
{
};

WindowsCrtErrorHandler::WindowsCrtErrorHandler()
    : previousInstalled_(Install(this)), hooks_(std::make_unique<PlatformHooks>())
{
}

WindowsCrtErrorHandler::~WindowsCrtErrorHandler()
{
    Install(previousInstalled_);
}

}} // namespace Torvex::Application

// The C++ run-time calls this from the vtable slot of a pure virtual method. Defined here, it
// takes the place of the run-time's own definition for the whole program.
extern "C" [[noreturn]] void __cxa_pure_virtual()
{
    if (const Torvex::Application::WindowsCrtErrorHandler* handler = Torvex::Application::WindowsCrtErrorHandler::Installed())
    {
        handler->OnPureCall();
    }
    static const char text[] = "pure virtual method called\n";
    const ssize_t ignored = write(STDERR_FILENO, text, sizeof(text) - 1);
    static_cast<void>(ignored);
    std::terminate();
}
