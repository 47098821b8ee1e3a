/*
 * Takes over the run-time's pure-call entry and turns such a call into a fatal log entry followed
 * by abort(). The constructor publishes the handler in `installed` and the destructor puts back
 * the one before it. The entry point reads that pointer and calls OnPureCall, or writes a plain
 * message and terminates when it is null.
 */
#include "Utility/WindowsCrtErrorHandler.h"

#include "Utility/Logger.h"
#include "Utility/StackTraceGenerator.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include <unistd.h>

namespace Torvex { namespace Utility {

namespace {

std::atomic<const WindowsCrtErrorHandler*> installed{nullptr};

// A pure call made while this thread is already reporting goes straight to abort() instead of
// recursing.
thread_local bool reporting = false;

void LogFatal(const std::string& text)
{
    Logger& logger = Logger::Instance();
    if (logger.IsEnabled(LogLevel::Fatal))
    {
        logger.Log(LogLevel::Fatal, FormatNamespace("WindowsCrtErrorHandler"), text);
    }
}

} // namespace

WindowsCrtErrorHandler::WindowsCrtErrorHandler()
    : previousInstalled_(installed.exchange(this))
    , pureCallMessage_("A pure virtual method was called")
{
}

WindowsCrtErrorHandler::~WindowsCrtErrorHandler()
{
    installed.store(previousInstalled_);
}

const WindowsCrtErrorHandler* WindowsCrtErrorHandler::Installed()
{
    return installed.load();
}

void WindowsCrtErrorHandler::OnPureCall() const
{
    if (!reporting)
    {
        reporting = true;
        try
        {
            // Checked before the trace is made, so that no stack is captured for an entry nobody
            // would see.
            if (Logger::Instance().IsEnabled(LogLevel::Fatal))
            {
                const std::string trace = StackTraceGenerator::Instance().Generate()->ToString();
                LogFatal(pureCallMessage_ + "\nStack Trace\n" + trace);
            }
        }
        catch (...)
        {
            // Second try without the trace, whose capture may be what threw. A further failure is
            // swallowed so that abort() is still reached.
            try
            {
                LogFatal(pureCallMessage_);
            }
            catch (...)
            {
            }
        }
    }
    std::abort();
}

}} // namespace Torvex::Utility

// The C++ run-time calls this from the vtable slot of a pure virtual method. Defined here, it
// takes the place of the run-time's own definition for the whole program.
extern "C" [[noreturn]] void __cxa_pure_virtual()
{
    if (const Torvex::Utility::WindowsCrtErrorHandler* handler = Torvex::Utility::WindowsCrtErrorHandler::Installed())
    {
        handler->OnPureCall();
    }
    static const char text[] = "pure virtual method called\n";
    // One less than sizeof leaves out the terminating null: 27 of the 28 bytes are written.
    const ssize_t ignored = write(STDERR_FILENO, text, sizeof(text) - 1);
    static_cast<void>(ignored);
    std::terminate();
}
