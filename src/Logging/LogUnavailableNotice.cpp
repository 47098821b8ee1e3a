/*
 * Turns a logging failure into a single line on standard error. Report lets just the first caller
 * through, ShortReason condenses the exception, and an exception thrown while the line is built is
 * swallowed, so the caller needs no handler of its own.
 */
#include "Logging/LogUnavailableNotice.h"

#include "Core/ErrorInfo.h"
#include "Framework/ApplicationInfo.h"
#include "Core/OutsideText.h"
#include "Core/StringConversion.h"

#include <boost/exception/get_error_info.hpp>

#include <atomic>
#include <cstdio>
#include <string>

namespace Torvex { namespace Logging {

namespace {

// The message, the error code and the path of a failure, without its stack trace.
std::string ShortReason(const std::exception& failure)
{
    // A cross-cast: a thrown type may derive from both std::exception and boost::exception, and
    // the tagged details hang on the latter.
    const auto* error = dynamic_cast<const boost::exception*>(&failure);
    if (error == nullptr)
    {
        return failure.what();
    }
    std::string text;
    if (const std::string* message = boost::get_error_info<Core::TagErrorMessage>(*error))
    {
        text = *message;
    }
    if (const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(*error))
    {
        // The separator appears only between parts: the code "Permission denied" and the path
        // /logs without a message give "Permission denied: /logs".
        text += (text.empty() ? "" : ": ") + code->message();
    }
    if (const boost::filesystem::path* path = boost::get_error_info<Core::TagErrorPath>(*error))
    {
        text += (text.empty() ? "" : ": ") + path->string();
    }
    return text.empty() ? std::string("unexpected failure") : text;
}

} // namespace

void LogUnavailableNotice::Report(const std::exception& failure)
{
    static std::atomic<bool> reported{false};
    // The exchange returns the old value, so of several threads failing together exactly one gets
    // false and prints.
    if (reported.exchange(true))
    {
        return;
    }
    try
    {
        const std::string line = Core::WideToUtf8(Framework::ApplicationInfo::Instance().GetExecutableName()) +
                                 ": the log is unavailable (" + Core::OutsideText::ForConsole(ShortReason(failure)) +
                                 "); going on without it\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    catch (...)
    {
        // Nothing more can be said.
    }
}

}} // namespace Torvex::Logging
