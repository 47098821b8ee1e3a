/*
 * Keeps track of the handler in force and writes the pure-call report on Windows. Construction
 * swaps the new handler into `installed` and remembers the old one, which destruction stores back,
 * so nested handlers must be destroyed in reverse order. OnPureCall logs at most one report per
 * thread and ends in abort().
 */
#include "Utility/WindowsCrtErrorHandler.h"

#include "Utility/Logger.h"
#include "Utility/StackTraceGenerator.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace Torvex { namespace Utility {

// The run-time hooks that would call OnPureCall on Windows (_set_purecall_handler and the
// invalid-parameter handler) are not installed yet: until they are, the run-time's own reports apply.

namespace {

std::atomic<const WindowsCrtErrorHandler*> installed{nullptr};

// Set once and not cleared, because the process ends after the report.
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
            if (Logger::Instance().IsEnabled(LogLevel::Fatal))
            {
                const std::string trace = StackTraceGenerator::Instance().Generate()->ToString();
                LogFatal(pureCallMessage_ + "\nStack Trace\n" + trace);
            }
        }
        catch (...)
        {
            // The message alone is tried when the trace or the first logging attempt threw; a
            // second exception must not keep the process from reaching abort().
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
