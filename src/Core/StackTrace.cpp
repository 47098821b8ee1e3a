/*
 * Renders the collected frames by handing them to the shared formatter.
 */
#include "Core/StackTrace.h"

#include "Core/StackFrameText.h"

namespace Torvex { namespace Core {

std::string StackTrace::ToString() const
{
    return FormatStackFrames(frames_);
}

}} // namespace Torvex::Core
