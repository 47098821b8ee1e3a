#pragma once

#include "Core/ModuleAddressMap.h"
#include "Core/StackTraceGenerator.h"
#include "Core/StackTrace.h"

#include <boost/shared_ptr.hpp>

#include <string>

#include <ucontext.h>

namespace Torvex { namespace Core {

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
    void AddFrame(StackTrace& trace, const void* address, bool& refreshed) const;
    // The frames of a context that the unwinder cannot leave, from its stack and frame pointers.
    void WalkFramePointers(StackTrace& trace, const ucontext_t* context, bool& refreshed) const;

    std::wstring executableName_;
    mutable ModuleAddressMap modules_;
};

}} // namespace Torvex::Core
