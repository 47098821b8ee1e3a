#include "Application/NewHandler.h"

#include "Logging/Logger.h"

#include <atomic>
#include <cstdlib>

namespace Torvex { namespace Application {

namespace {

std::atomic<NewHandler*> installed{nullptr};

// Set while this thread reports a failure: an allocation that fails again inside the report
// ends the process at once instead of recursing.
thread_local bool reporting = false;

} // namespace

NewHandler::NewHandler()
    : previous_(nullptr)
    , previousInstalled_(nullptr)
    , message_(L"Program terminated due to a memory allocation failure.")
{
    Logging::Logger::Instance();
    previousInstalled_ = installed.exchange(this);
    previous_ = std::set_new_handler(&NewHandler::OnAllocationFailure);
}

NewHandler::~NewHandler()
{
    std::set_new_handler(previous_);
    installed.store(previousInstalled_);
}

void NewHandler::OnAllocationFailure()
{
    NewHandler* handler = installed.load();
    if (handler != nullptr && !reporting)
    {
        reporting = true;
        try
        {
            Logging::Logger& logger = Logging::Logger::Instance();
            if (logger.IsEnabled(Logging::LogLevel::Fatal))
            {
                logger.Log(Logging::LogLevel::Fatal, Logging::FormatNamespace("NewHandler"), handler->message_);
            }
        }
        catch (...)
        {
        }
    }
    std::abort();
}

}} // namespace Torvex::Application
