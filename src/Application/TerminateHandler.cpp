/*
 * Logs a fatal entry when the process terminates, then aborts. The constructor publishes the
 * object in a process-wide atomic pointer and registers a static callback, which finds the object
 * through that pointer because a terminate handler takes no arguments. The destructor undoes both
 * steps, so overlapping instances must be destroyed in reverse order of creation.
 */
#include "Application/TerminateHandler.h"

#include "Logging/Logger.h"
#include "Core/StackTraceGenerator.h"

#include <atomic>
#include <cstdlib>

namespace Torvex { namespace Application {

namespace {

std::atomic<TerminateHandler*> installed{nullptr};

// Set while this thread reports: a terminate raised by the report itself ends at once.
thread_local bool reporting = false;

} // namespace

TerminateHandler::TerminateHandler()
    : previous_(nullptr)
    , previousInstalled_(nullptr)
    , message_("Program terminated due to an exception handling error.")
{
    // Both singletons are first requested here, so that their setup is not left to a process that
    // is already terminating.
    Logging::Logger::Instance();
    Core::StackTraceGenerator::Instance();
    // Published before the callback is registered, so the callback has an object to find from its
    // first possible call.
    previousInstalled_ = installed.exchange(this);
    previous_ = std::set_terminate(&TerminateHandler::OnTerminate);
}

TerminateHandler::~TerminateHandler()
{
    std::set_terminate(previous_);
    installed.store(previousInstalled_);
}

void TerminateHandler::OnTerminate()
{
    TerminateHandler* handler = installed.load();
    if (handler != nullptr && !reporting)
    {
        // Not cleared again, since every path from here ends in abort().
        reporting = true;
        try
        {
            Logging::Logger& logger = Logging::Logger::Instance();
            if (logger.IsEnabled(Logging::LogLevel::Fatal))
            {
                const std::string trace = Core::StackTraceGenerator::Instance().Generate()->ToString();
                logger.Log(Logging::LogLevel::Fatal, Logging::FormatNamespace("TerminateHandler"),
                           handler->message_ + "\nStack Trace\n" + trace);
            }
        }
        catch (...)
        {
            // Without the trace, the message alone.
            try
            {
                Logging::Logger& logger = Logging::Logger::Instance();
                if (logger.IsEnabled(Logging::LogLevel::Fatal))
                {
                    logger.Log(Logging::LogLevel::Fatal, Logging::FormatNamespace("TerminateHandler"), handler->message_);
                }
            }
            catch (...)
            {
            }
        }
    }
    std::abort();
}

}} // namespace Torvex::Application
