/*
 * Turns resolved frames into text in the order given, converting module names to UTF-8; no frames
 * give an empty string.
 */
#include "Core/StackFrameText.h"

#include "Core/StringConversion.h"

#include <array>
#include <cinttypes>
#include <cstdio>

namespace Torvex { namespace Core {

std::string FormatStackFrames(const std::vector<StackFrame>& frames)
{
    std::string text;
    // Holds the longest number, sixteen digits and a terminator, and is reused because snprintf
    // ends each number afresh.
    std::array<char, 32> number{};
    for (const StackFrame& frame : frames)
    {
        if (!frame.module.empty())
        {
            std::snprintf(number.data(), number.size(), "%" PRIX64, frame.offset);
            text += WideToUtf8(frame.module) + ": " + number.data() + '\n';
        }
        else
        {
            std::snprintf(number.data(), number.size(), "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(frame.address));
            text += std::string("<unknown>:") + number.data() + '\n';
        }
    }
    return text;
}

}} // namespace Torvex::Core
