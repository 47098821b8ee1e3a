/*
 * Prints a single notice per process on standard error when logging fails, so that the program can
 * go on without its log. ShortReason condenses the failure, and Report passes that text through
 * OutsideText::ForConsole before printing it.
 */
#include "Utility/Logging/LogUnavailableNotice.h"

#include "Utility/ErrorInfo.h"
#include "Utility/Framework/ApplicationInfo.h"
#include "Utility/OutsideText.h"
#include "Utility/StringConversion.h"

#include <boost/exception/get_error_info.hpp>

#include <atomic>
#include <cstdio>
#include <string>

namespace Torvex { namespace Utility {

namespace {

// The message, the error code and the path of a failure, without its stack trace.
std::string ShortReason(const std::exception& failure)
{
    // This is a cross-cast, since boost::exception does not derive from std::exception; a failure
    // without that base has only what() to offer.
    const auto* error = dynamic_cast<const boost::exception*>(&failure);
    if (error == nullptr)
    {
        return failure.what();
    }
    std::string text;
    if (const std::string* message = boost::get_error_info<TagErrorMessage>(*error))
    {
        text = *message;
    }
    if (const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(*error))
    {
        // The separator appears only after earlier text: message "Cannot open" and code text
        // "Permission denied" give "Cannot open: Permission denied".
        text += (text.empty() ? "" : ": ") + code->message();
    }
    if (const boost::filesystem::path* path = boost::get_error_info<TagErrorPath>(*error))
    {
        text += (text.empty() ? "" : ": ") + path->string();
    }
    return text.empty() ? std::string("unexpected failure") : text;
}

} // namespace

void LogUnavailableNotice::Report(const std::exception& failure)
{
    static std::atomic<bool> reported{false};
    // The exchange is atomic, so of several threads failing together just one sees false and
    // prints.
    if (reported.exchange(true))
    {
        return;
    }
    try
    {
        const std::string line = WideToUtf8(ApplicationInfo::Instance().GetExecutableName()) +
                                 ": the log is unavailable (" + OutsideText::ForConsole(ShortReason(failure)) +
                                 "); going on without it\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    catch (...)
    {
        // Nothing more can be said.
    }
}

}} // namespace Torvex::Utility
