#pragma once

#include "Utility/IStackTrace.h"
#include "Utility/StackFrame.h"

#include <vector>

namespace Torvex { namespace Utility {

// Frames in capture order, innermost first. A trace without frames says so in its text, so that
// a log entry never shows an empty trace as if the stack had been empty.
class StackTraceWindows : public IStackTrace
{
public:
    static constexpr const char* NotCapturedText = "(stack trace not captured on this platform)\n";

    void AddFrame(StackFrame frame) { frames_.push_back(std::move(frame)); }
    const std::vector<StackFrame>& Frames() const { return frames_; }

    std::string ToString() const override;

private:
    std::vector<StackFrame> frames_;
};

}} // namespace Torvex::Utility
