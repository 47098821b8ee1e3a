#pragma once

#include <exception>
#include <string>

namespace Torvex { namespace Quorvel {

// Why a run failed, in the operator's words, for one line on standard error:
// "<program>: <file>: <text>", or "<program>: <text>" when no file is concerned. The text comes
// from the failure itself: the reason its exception carries (TagOperatorReason), else what its
// type, error code and message say. Never a password, never a stack trace.
class FailureReason
{
public:
    FailureReason() = default;
    FailureReason(std::string file, std::string text);

    // The reason of the failure `error`. The exception's own path names the file when it carries
    // one; otherwise `file`, the file the failing step worked on (empty for none).
    static FailureReason FromException(const std::exception& error, const std::string& file);

    bool Empty() const;
    const std::string& File() const;
    const std::string& Text() const;

    // The whole line with its line feed. The file and the text are shown as outside text
    // (OutsideText::ForConsole): a line feed or an escape sequence in a file name stays visible
    // and inert, and the reason stays one line.
    std::string Line(const std::string& program) const;

private:
    std::string file_;
    std::string text_;
};

}} // namespace Torvex::Quorvel
