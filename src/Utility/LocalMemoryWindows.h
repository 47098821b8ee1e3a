#pragma once

#include <cstddef>

namespace Torvex { namespace Utility {

// Owns memory that a Windows call allocated with LocalAlloc and frees it with LocalFree. When
// the memory holds secret bytes, the owner overwrites the first `wipeSize` bytes before freeing.
class LocalMemoryWindows
{
public:
    LocalMemoryWindows(void* memory, std::size_t wipeSize) : memory_(memory), wipeSize_(wipeSize) {}
    ~LocalMemoryWindows();
    LocalMemoryWindows(const LocalMemoryWindows&) = delete;
    LocalMemoryWindows& operator=(const LocalMemoryWindows&) = delete;

    void* Get() const { return memory_; }

private:
    void* memory_;
    std::size_t wipeSize_;
};

}} // namespace Torvex::Utility
