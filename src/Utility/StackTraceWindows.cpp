/*
 * Passes the recorded frames to FormatStackFrames, which writes one line a frame.
 */
#include "Utility/StackTraceWindows.h"

#include "Utility/StackFrameText.h"

namespace Torvex { namespace Utility {

std::string StackTraceWindows::ToString() const
{
    return FormatStackFrames(frames_);
}

}} // namespace Torvex::Utility
