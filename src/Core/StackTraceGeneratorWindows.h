#pragma once

#include "Core/HandleWindows.h"
#include "Core/ModuleAddressMap.h"
#include "Core/StackTraceGenerator.h"
#include "Core/StackTrace.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include <windows.h>

namespace Torvex { namespace Core {

// Captures with RtlCaptureStackBackTrace, walks a saved context with DbgHelp's StackWalk64 when
// that library is present, and resolves addresses through a map of the loaded modules. The map
// only grows; it is re-read at most once per capture, when an address is not found. DbgHelp's
// session and the map are prepared when the generator is made, so that a walk (which runs in the
// crash filter) neither opens a session nor reads the module list.
class StackTraceGeneratorWindows : public StackTraceGenerator
{
public:
    // Throws BaseException with the system error when kernel32 or the module list is unavailable.
    StackTraceGeneratorWindows();
    ~StackTraceGeneratorWindows() override;
    StackTraceGeneratorWindows(const StackTraceGeneratorWindows&) = delete;
    StackTraceGeneratorWindows& operator=(const StackTraceGeneratorWindows&) = delete;

    boost::shared_ptr<IStackTrace> Generate() override;

    // Trace of the stack that `context` (saved by the system for an exception) describes,
    // starting at its instruction pointer, with the modules already in the map. Empty without
    // DbgHelp.
    boost::shared_ptr<IStackTrace> GenerateFromContext(const CONTEXT* context);

    // (Re)reads the loaded modules into the map; existing entries are kept.
    void GetModuleAddressRanges() const;

    // The most frames a capture gives.
    int MaximumFrames() const { return maximumFrames_; }

    // The most steps a walk of a saved context takes.
    static constexpr int MaximumWalkSteps = 1024;

private:
    using CaptureFunction = USHORT(WINAPI*)(ULONG, ULONG, PVOID*, PULONG);
    using SymbolInitialiseFunction = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);
    using SymbolCleanupFunction = BOOL(WINAPI*)(HANDLE);
    using TableAccessFunction = PVOID(WINAPI*)(HANDLE, DWORD64);
    using ModuleBaseFunction = DWORD64(WINAPI*)(HANDLE, DWORD64);
    // Its frame record is STACKFRAME64, its memory reader and address translator are not used.
    using StackWalkFunction = BOOL(WINAPI*)(DWORD, HANDLE, HANDLE, void*, PVOID, void*, TableAccessFunction,
                                            ModuleBaseFunction, void*);

    void AddFrame(StackTrace& trace, const void* address, bool& refreshed) const;
    // The same without reading the module list again.
    void AddKnownFrame(StackTrace& trace, const void* address) const;

    ModuleWindows debugHelp_;
    CaptureFunction capture_ = nullptr;
    SymbolInitialiseFunction symbolInitialise_ = nullptr;
    SymbolCleanupFunction symbolCleanup_ = nullptr;
    StackWalkFunction stackWalk_ = nullptr;
    TableAccessFunction tableAccess_ = nullptr;
    ModuleBaseFunction moduleBase_ = nullptr;
    bool symbolsReady_ = false;
    int maximumFrames_ = 62;
    mutable ModuleAddressMap modules_;
};

}} // namespace Torvex::Core
