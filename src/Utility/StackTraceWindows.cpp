#include "Utility/StackTraceWindows.h"

#include "Utility/StringConversion.h"

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace Torvex { namespace Utility {

std::string StackTraceWindows::ToString() const
{
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setfill('0');
    for (const StackFrame& frame : frames_)
    {
        if (!frame.module.empty())
        {
            text << WideToUtf8(frame.module) << ": " << frame.offset << '\n';
        }
        else
        {
            text << "<unknown>:" << std::setw(16) << reinterpret_cast<std::uintptr_t>(frame.address) << '\n';
        }
    }
    return text.str();
}

}} // namespace Torvex::Utility
