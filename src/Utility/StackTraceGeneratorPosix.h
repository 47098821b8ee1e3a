#pragma once

#include "Threading/Mutex.h"
#include "Utility/StackTraceGenerator.h"
#include "Utility/StackTracePosix.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

#include <ucontext.h>

namespace Torvex { namespace Utility {

// Captures with the unwinder and resolves addresses through a map of the loaded ELF objects.
// The map only grows; it is re-read at most once per capture, when an address is not found.
class StackTraceGeneratorPosix : public StackTraceGenerator
{
public:
    // At most this many frames are captured (the capture skips the generator's own frame).
    static constexpr int MaximumFrames = 1024;

    StackTraceGeneratorPosix();
    ~StackTraceGeneratorPosix() override;

    boost::shared_ptr<IStackTrace> Generate() override;

    // Trace of the stack that a fatal signal interrupted, starting at the faulting instruction.
    // Meant to be called from inside the signal handler that received `context`.
    boost::shared_ptr<IStackTrace> GenerateFromContext(const ucontext_t* context);

    // (Re)reads the loaded objects into the map; existing entries are kept.
    void GetModuleAddressRanges() const;

private:
    struct ModuleRange
    {
        std::wstring name;
        std::uintptr_t start;  // load base: address minus start is the address inside the file
        std::uintptr_t low;    // lowest mapped address of the object
        std::uintptr_t end;    // one past the highest mapped address
    };

    void AddFrame(StackTracePosix& trace, const void* address, bool& refreshed) const;
    // The frames of a context that the unwinder cannot leave, from its stack and frame pointers.
    void WalkFramePointers(StackTracePosix& trace, const ucontext_t* context, bool& refreshed) const;
    const ModuleRange* FindModule(std::uintptr_t address) const;

    std::wstring executableName_;
    mutable Threading::Mutex lock_;
    // Keyed by the address of the module's last byte.
    mutable std::map<std::uintptr_t, ModuleRange> modules_;
};

}} // namespace Torvex::Utility
