/*
 * Turns a failure into the one line an operator reads on standard error. FromException tries its
 * sources in a fixed order: the reason the exception carries, then its type, then the message and
 * error code that DescribeInfos joins. File and text are stored raw and only Line makes them fit
 * for a console, so a caller that needs another form, such as the JSON answer, takes them through
 * File and Text.
 */
#include "Quorvel/FailureReason.h"

#include "Core/BaseException.h"
#include "Core/CommandLinePath.h"
#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/OutsideText.h"
#include "Crypto/OpenSslCryptographicException.h"

#include <boost/exception/get_error_info.hpp>

namespace Torvex { namespace Quorvel {

namespace {

// The message and the error code of an exception of ours, as far as it carries them.
std::string DescribeInfos(const boost::exception& error)
{
    std::string text;
    if (const std::string* message = boost::get_error_info<Core::TagErrorMessage>(error))
    {
        text = *message;
    }
    if (const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error))
    {
        // A message "open failed" with the code text "No such file" gives "open failed (No such
        // file)"; without a message the code's text stands alone, without brackets.
        text += text.empty() ? code->message() : " (" + code->message() + ")";
    }
    return text;
}

} // namespace

FailureReason::FailureReason(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}

FailureReason FailureReason::FromException(const std::exception& error, const std::string& file)
{
    // The tags hang on boost::exception, which is no base of std::exception, so this cast goes
    // sideways through the object's real type and gives null when it has no such base.
    const auto* tagged = dynamic_cast<const boost::exception*>(&error);
    if (tagged == nullptr)
    {
        // Not one of ours: memory and the like.
        return FailureReason(file, std::string("unexpected failure: ") + error.what());
    }
    const boost::filesystem::path* path = boost::get_error_info<Core::TagErrorPath>(*tagged);
    const std::string where = path != nullptr ? Core::CommandLinePath::Text(*path) : file;
    if (const std::string* reason = boost::get_error_info<Core::TagOperatorReason>(*tagged))
    {
        return FailureReason(where, *reason);
    }
    if (dynamic_cast<const Crypto::OpenSslCryptographicException*>(&error) != nullptr)
    {
        // Every failure of reading a container names its reason; this is some other use of OpenSSL.
        return FailureReason(where, "cryptographic failure (the log has OpenSSL's errors)");
    }
    const std::string infos = DescribeInfos(*tagged);
    if (dynamic_cast<const Core::FilesystemException*>(&error) != nullptr)
    {
        // Without message and code the line is a bare "cannot read", with no trailing colon.
        return FailureReason(where, "cannot read" + (infos.empty() ? std::string() : ": " + infos));
    }
    return FailureReason(where, infos.empty() ? std::string("unexpected failure") : infos);
}

bool FailureReason::Empty() const
{
    return text_.empty();
}

const std::string& FailureReason::File() const
{
    return file_;
}

const std::string& FailureReason::Text() const
{
    return text_;
}

std::string FailureReason::Line(const std::string& program) const
{
    std::string line = program + ": ";
    if (!file_.empty())
    {
        line += Core::OutsideText::ForConsole(file_) + ": ";
    }
    return line + Core::OutsideText::ForConsole(text_) + "\n";
}

}} // namespace Torvex::Quorvel
