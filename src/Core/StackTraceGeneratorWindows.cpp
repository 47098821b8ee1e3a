#include "Core/StackTraceGeneratorWindows.h"

#include "Core/BaseException.h"
#include "Core/LastErrorCodeWindows.h"
#include "Core/ThrowLocation.h"

#include <boost/make_shared.hpp>

#include <array>
#include <utility>
#include <vector>

// After windows.h, which the generator's header brings in.
#include <dbghelp.h>
#include <tlhelp32.h>
#include <versionhelpers.h>

namespace Torvex { namespace Core {

namespace {

constexpr DWORD MachineAmd64 = 0x8664;

[[noreturn]] void ThrowLastError()
{
    throw Core::BaseException(TORVEX_THROW_LOCATION) << Core::TagErrorCode(LastErrorCode());
}

template <typename Function>
Function Lookup(HMODULE module, const char* name)
{
    // GetProcAddress gives a generic function pointer; the type is the documented one.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

StackTraceGenerator* StackTraceGeneratorCreator::Create()
{
    return new StackTraceGeneratorWindows();
}

StackTraceGeneratorWindows::StackTraceGeneratorWindows()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr)
    {
        ThrowLastError();
    }
    capture_ = Lookup<CaptureFunction>(kernel, "RtlCaptureStackBackTrace");
    debugHelp_.reset(LoadLibraryW(L"DbgHelp.dll"));
    if (debugHelp_)
    {
        stackWalk_ = Lookup<StackWalkFunction>(debugHelp_.get(), "StackWalk64");
        tableAccess_ = Lookup<TableAccessFunction>(debugHelp_.get(), "SymFunctionTableAccess64");
        moduleBase_ = Lookup<ModuleBaseFunction>(debugHelp_.get(), "SymGetModuleBase64");
        if (stackWalk_ != nullptr && tableAccess_ != nullptr && moduleBase_ != nullptr)
        {
            symbolInitialise_ = Lookup<SymbolInitialiseFunction>(debugHelp_.get(), "SymInitializeW");
            symbolCleanup_ = Lookup<SymbolCleanupFunction>(debugHelp_.get(), "SymCleanup");
            if (symbolInitialise_ == nullptr || symbolCleanup_ == nullptr)
            {
                symbolInitialise_ = nullptr;
                symbolCleanup_ = nullptr;
            }
        }
        else
        {
            stackWalk_ = nullptr;
            debugHelp_.reset();
        }
    }
    maximumFrames_ = IsWindowsVistaOrGreater() ? 1024 : 62;
    // Read after DbgHelp has loaded, so that the map holds it too.
    GetModuleAddressRanges();
    // DbgHelp's session is opened here, not in a walk: a walk may run in the crash filter, on
    // what is left of an overflowed stack. Deferred loads keep the start cheap: a module's tables
    // are read only when a walk first reaches it (reading every module's debug information at
    // start made each start of the program take seconds under Wine).
    if (symbolInitialise_ != nullptr)
    {
        using SymbolOptionsFunction = DWORD(WINAPI*)(DWORD);
        const auto setOptions = Lookup<SymbolOptionsFunction>(debugHelp_.get(), "SymSetOptions");
        if (setOptions != nullptr)
        {
            setOptions(SYMOPT_DEFERRED_LOADS);
        }
        symbolsReady_ = symbolInitialise_(GetCurrentProcess(), nullptr, TRUE) != 0;
    }
}

StackTraceGeneratorWindows::~StackTraceGeneratorWindows()
{
    if (symbolsReady_)
    {
        symbolCleanup_(GetCurrentProcess());
    }
}

void StackTraceGeneratorWindows::GetModuleAddressRanges() const
{
    const HandleWindows snapshot = OwnHandle(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, 0));
    if (!snapshot)
    {
        ThrowLastError();
    }
    std::vector<ModuleAddressMap::Module> found;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot.get(), &module); more != 0; more = Module32NextW(snapshot.get(), &module))
    {
        const auto start = reinterpret_cast<std::uintptr_t>(module.modBaseAddr);
        found.push_back(ModuleAddressMap::Module{module.szModule, start, start, start + module.modBaseSize});
    }
    modules_.Add(std::move(found));
}

void StackTraceGeneratorWindows::AddFrame(StackTrace& trace, const void* address, bool& refreshed) const
{
    StackFrame frame;
    frame.address = address;
    modules_.Resolve(frame, refreshed, [this] { GetModuleAddressRanges(); });
    trace.AddFrame(std::move(frame));
}

void StackTraceGeneratorWindows::AddKnownFrame(StackTrace& trace, const void* address) const
{
    StackFrame frame;
    frame.address = address;
    modules_.Resolve(frame);
    trace.AddFrame(std::move(frame));
}

boost::shared_ptr<IStackTrace> StackTraceGeneratorWindows::Generate()
{
    auto trace = boost::make_shared<StackTrace>();
    if (capture_ == nullptr)
    {
        return trace;
    }
    std::array<void*, 1024> addresses{};
    // Skip our own frame: the first frame is the caller of Generate.
    const USHORT count = capture_(1, static_cast<ULONG>(maximumFrames_ - 1), addresses.data(), nullptr);
    bool refreshed = false;
    for (USHORT i = 0; i < count; ++i)
    {
        // Wine adds frames of its own after a null one at the bottom of the stack.
        if (addresses[i] == nullptr)
        {
            break;
        }
        AddFrame(*trace, addresses[i], refreshed);
    }
    return trace;
}

boost::shared_ptr<IStackTrace> StackTraceGeneratorWindows::GenerateFromContext(const CONTEXT* context)
{
    auto trace = boost::make_shared<StackTrace>();
    if (stackWalk_ == nullptr || context == nullptr)
    {
        return trace;
    }
    const HANDLE process = GetCurrentProcess();

    STACKFRAME64 frame{};
    frame.AddrPC.Offset = context->Rip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context->Rbp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context->Rsp;
    frame.AddrStack.Mode = AddrModeFlat;
    // The walk updates the context as it goes.
    CONTEXT walked = *context;
    for (int step = 0; step < MaximumWalkSteps; ++step)
    {
        if (stackWalk_(MachineAmd64, process, GetCurrentThread(), &frame, &walked, nullptr, tableAccess_, moduleBase_,
                       nullptr)
            == 0)
        {
            break;
        }
        if (frame.AddrPC.Mode == AddrModeFlat)
        {
            if (frame.AddrPC.Offset == 0)
            {
                break;
            }
            AddKnownFrame(*trace, reinterpret_cast<const void*>(frame.AddrPC.Offset));
        }
    }
    return trace;
}

}} // namespace Torvex::Core
