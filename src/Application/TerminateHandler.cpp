#include "Application/TerminateHandler.h"

#include "Utility/Logging/Logger.h"
#include "Utility/StackTraceGenerator.h"

#include <atomic>
#include <cstdlib>

namespace Torvex { namespace Utility {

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
    Logger::Instance();
    StackTraceGenerator::Instance();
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
        reporting = true;
        try
        {
            Logger& logger = Logger::Instance();
            if (logger.IsEnabled(LogLevel::Fatal))
            {
                const std::string trace = StackTraceGenerator::Instance().Generate()->ToString();
                logger.Log(LogLevel::Fatal, FormatNamespace("TerminateHandler"),
                           handler->message_ + "\nStack Trace\n" + trace);
            }
        }
        catch (...)
        {
            // Without the trace, the message alone.
            try
            {
                Logger& logger = Logger::Instance();
                if (logger.IsEnabled(LogLevel::Fatal))
                {
                    logger.Log(LogLevel::Fatal, FormatNamespace("TerminateHandler"), handler->message_);
                }
            }
            catch (...)
            {
            }
        }
    }
    std::abort();
}

}} // namespace Torvex::Utility
