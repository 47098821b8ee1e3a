#pragma once

#include <cstdint>
#include <string>

namespace Torvex { namespace Core {

// One resolved return address: the module that holds it and the offset inside that module's file.
struct StackFrame
{
    const void* address = nullptr;
    std::wstring module;  // file name only; empty when no loaded module holds the address
    std::uint64_t offset = 0;  // 0 when no loaded module holds the address
};

}} // namespace Torvex::Core
