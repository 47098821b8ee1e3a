/*
 * Finds the module around an address with one ordered lookup, under the lock that Add also takes.
 * This relies on module ranges not overlapping.
 */
#include "Core/ModuleAddressMap.h"

#include "Threading/ScopedLock.h"

#include <utility>

namespace Torvex { namespace Core {

void ModuleAddressMap::Add(std::vector<Module> modules)
{
    Threading::ScopedLock guard(lock_);
    for (Module& module : modules)
    {
        // An empty range has no last byte to serve as key.
        if (module.end > module.low)
        {
            const std::uintptr_t last = module.end - 1;
            modules_.emplace(last, std::move(module));
        }
    }
}

bool ModuleAddressMap::Resolve(StackFrame& frame) const
{
    const auto address = reinterpret_cast<std::uintptr_t>(frame.address);
    Threading::ScopedLock guard(lock_);
    // For a module from 0x1000 to 0x2000 the key is 0x1FFF: 0x1800 and 0x0800 both find it, but
    // the second lies below `low`.
    const auto found = modules_.lower_bound(address);
    if (found == modules_.end() || address < found->second.low)
    {
        return false;
    }
    frame.module = found->second.name;
    frame.offset = address - found->second.start;
    return true;
}

}} // namespace Torvex::Core
