#pragma once

#include "Core/IStackTrace.h"
#include "Core/StackFrame.h"

#include <vector>

namespace Torvex { namespace Core {

// Frames in capture order, innermost first, as each platform's StackTraceGenerator finds them;
// each line of the text is "module: OFFSET" (offset from the module's load address, upper-case
// hexadecimal) or "<unknown>:ADDRESS".
class StackTrace : public IStackTrace
{
public:
    void AddFrame(StackFrame frame) { frames_.push_back(std::move(frame)); }
    const std::vector<StackFrame>& Frames() const { return frames_; }

    std::string ToString() const override;

private:
    std::vector<StackFrame> frames_;
};

}} // namespace Torvex::Core
