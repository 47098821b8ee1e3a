#pragma once

#include "Utility/StackFrame.h"

#include <string>
#include <vector>

namespace Torvex { namespace Utility {

// One line a frame: "module: OFFSET" in upper-case hexadecimal, or "<unknown>:" and the address
// in sixteen digits when no loaded module holds it.
std::string FormatStackFrames(const std::vector<StackFrame>& frames);

}} // namespace Torvex::Utility
