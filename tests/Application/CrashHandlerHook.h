#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

namespace Torvex { namespace Testing {

// One process hook: what is installed now, and a handler object that installs itself.
struct HookCase
{
    const char* name;
    std::function<std::uintptr_t()> current;
    std::function<std::shared_ptr<void>()> make;
};

// The case's name in place of its bytes where GoogleTest shows the parameter.
inline void PrintTo(const HookCase& value, std::ostream* stream)
{
    *stream << value.name;
}

// The hook of the handler for hardware faults: the fault signals' handler on Linux, the
// unhandled-exception filter on Windows.
HookCase FaultHook();

}} // namespace Torvex::Testing
