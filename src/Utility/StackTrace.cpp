/*
 * Renders the trace's frames as text through the shared FormatStackFrames.
 */
#include "Utility/StackTrace.h"

#include "Utility/StackFrameText.h"

namespace Torvex { namespace Utility {

std::string StackTrace::ToString() const
{
    return FormatStackFrames(frames_);
}

}} // namespace Torvex::Utility
