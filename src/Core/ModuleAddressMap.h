#pragma once

#include "Threading/Mutex.h"
#include "Core/StackFrame.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Torvex { namespace Core {

// The loaded modules by address range, for naming stack frames as module + offset. The map only
// grows; it may be read and extended from several threads.
class ModuleAddressMap
{
public:
    struct Module
    {
        std::wstring name;
        std::uintptr_t start;  // load base: an address minus start is the address inside the file
        std::uintptr_t low;    // lowest mapped address
        std::uintptr_t end;    // one past the highest mapped address
    };

    // Adds the modules not known yet; known ones are kept.
    void Add(std::vector<Module> modules);

    // Names the frame's module and offset when its address lies in a known module.
    bool Resolve(StackFrame& frame) const;

    // The same, and when no known module holds the address and `refreshed` is still false,
    // calls `refresh` (which reads the loaded modules again) and tries once more. One refresh per
    // capture: a frame outside every module (generated code, a corrupt stack) must not cost a
    // module walk each.
    template <typename Refresh>
    void Resolve(StackFrame& frame, bool& refreshed, Refresh refresh) const
    {
        if (!Resolve(frame) && !refreshed)
        {
            refreshed = true;
            refresh();
            Resolve(frame);
        }
    }

private:
    mutable Threading::Mutex lock_;
    // Keyed by the address of the module's last byte.
    std::map<std::uintptr_t, Module> modules_;
};

}} // namespace Torvex::Core
