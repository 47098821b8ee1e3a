/*
 * Renders the frames of a Posix trace as text through FormatStackFrames.
 */
#include "Utility/StackTracePosix.h"

#include "Utility/StackFrameText.h"

namespace Torvex { namespace Utility {

std::string StackTracePosix::ToString() const
{
    return FormatStackFrames(frames_);
}

}} // namespace Torvex::Utility
