#pragma once

#include "Core/StackFrame.h"

#include <string>
#include <vector>

namespace Torvex { namespace Core {

// One line a frame: "module: OFFSET" in upper-case hexadecimal, or "<unknown>:" and the address
// in sixteen digits when no loaded module holds it.
std::string FormatStackFrames(const std::vector<StackFrame>& frames);

}} // namespace Torvex::Core
