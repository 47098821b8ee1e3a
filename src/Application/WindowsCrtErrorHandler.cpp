/*
 * Writes the fatal log entry for a pure virtual call or an invalid C run-time parameter, then
 * aborts. Both entry points hand ReportAndAbort a fallback message and a callable that builds the
 * full text. The object in force sits in an atomic pointer, because the run-time hooks that look
 * it up receive no object of their own.
 */
#include "Application/WindowsCrtErrorHandler.h"

#include "Logging/Logger.h"
#include "Core/StackTraceGenerator.h"
#include "Core/StringConversion.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace Torvex { namespace Application {

namespace {

std::atomic<const WindowsCrtErrorHandler*> installed{nullptr};

// A report that fails into another one ends the process without a second entry.
thread_local bool reporting = false;

void LogFatal(const std::string& text)
{
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(Logging::LogLevel::Fatal))
    {
        logger.Log(Logging::LogLevel::Fatal, Logging::FormatNamespace("WindowsCrtErrorHandler"), text);
    }
}

std::string Utf8Of(const wchar_t* text)
{
    return text == nullptr ? std::string() : Core::WideToUtf8(text);
}

} // namespace

// The caller must keep the returned pointer and pass it back here to restore the earlier handler.
const WindowsCrtErrorHandler* WindowsCrtErrorHandler::Install(const WindowsCrtErrorHandler* handler)
{
    return installed.exchange(handler);
}

const WindowsCrtErrorHandler* WindowsCrtErrorHandler::Installed()
{
    return installed.load();
}

template <typename BuildText>
void WindowsCrtErrorHandler::ReportAndAbort(const std::string& message, BuildText buildText) const
{
    if (!reporting)
    {
        reporting = true;
        try
        {
            // Checked before buildText runs, so that no stack trace is generated for an entry that
            // would be dropped.
            if (Logging::Logger::Instance().IsEnabled(Logging::LogLevel::Fatal))
            {
                LogFatal(buildText());
            }
        }
        catch (...)
        {
            try
            {
                LogFatal(message);
            }
            catch (...)
            {
            }
        }
    }
    std::abort();
}

void WindowsCrtErrorHandler::OnPureCall() const
{
    ReportAndAbort(pureCallMessage_, [this] {
        return pureCallMessage_ + "\nStack Trace\n" + Core::StackTraceGenerator::Instance().Generate()->ToString();
    });
}

void WindowsCrtErrorHandler::OnInvalidParameter(const wchar_t* expression, const wchar_t* function,
                                                const wchar_t* file, unsigned int line) const
{
    ReportAndAbort(invalidParameterMessage_, [&] {
        const std::string trace = Core::StackTraceGenerator::Instance().Generate()->ToString();
        if (expression == nullptr)
        {
            return invalidParameterMessage_ + "\nStack Trace\n" + trace;
        }
        return invalidParameterMessage_ + "\n" + Utf8Of(expression) + "\n" + Utf8Of(file) + ":" + std::to_string(line)
            + " (" + Utf8Of(function) + ")" + "\nStack Trace\n" + trace;
    });
}

}} // namespace Torvex::Application
