#include "Core/StackTraceGeneratorPosix.h"

#include "Core/StringConversion.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>

#include <unwind.h>
#include <link.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Torvex { namespace Core {

namespace {

std::string FileName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExecutableFileName()
{
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
    {
        return "";
    }
    return FileName(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

struct LoadedObject
{
    std::string path;  // empty for the main program
    std::uintptr_t start;
    std::uintptr_t low;
    std::uintptr_t end;
};

struct ModuleWalk
{
    std::vector<LoadedObject> objects;
    std::exception_ptr failure;
};

// Runs under the loader's lock, which an exception leaving dl_iterate_phdr would never release:
// it only copies, and keeps a failure for after the walk.
int CollectModule(dl_phdr_info* info, std::size_t, void* data) noexcept
{
    auto* walk = static_cast<ModuleWalk*>(data);
    std::uintptr_t low = UINTPTR_MAX;
    std::uintptr_t high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
        {
            continue;
        }
        const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        low = std::min(low, begin);
        high = std::max(high, static_cast<std::uintptr_t>(begin + header.p_memsz));
    }
    if (high <= low)
    {
        return 0;
    }
    try
    {
        const char* path = info->dlpi_name;
        walk->objects.push_back(LoadedObject{path == nullptr ? std::string() : std::string(path), info->dlpi_addr,
                                             low, high});
    }
    catch (...)
    {
        walk->failure = std::current_exception();
        return 1;
    }
    return 0;
}

// Whether the eight bytes at `address` can be read, without reading them: the kernel copies a
// signal set from the address before it rejects the invalid request, so EFAULT marks an
// unreadable address and EINVAL a readable one. Safe inside a signal handler.
bool IsReadable(std::uintptr_t address)
{
    const int savedErrno = errno;
    const long result = syscall(SYS_rt_sigprocmask, ~0, address & ~std::uintptr_t{7}, static_cast<void*>(nullptr),
                                sizeof(std::uint64_t));
    const bool readable = !(result == -1 && errno == EFAULT);
    errno = savedErrno;
    return readable;
}

struct Capture
{
    void** addresses;
    int capacity;
    int skip;  // frames to leave out, innermost first
    int count;
};

_Unwind_Reason_Code CollectAddress(_Unwind_Context* context, void* data)
{
    auto* capture = static_cast<Capture*>(data);
    if (capture->skip > 0)
    {
        --capture->skip;
        return _URC_NO_REASON;
    }
    if (capture->count >= capture->capacity)
    {
        return _URC_END_OF_STACK;
    }
    const _Unwind_Ptr address = _Unwind_GetIP(context);
    if (address == 0)
    {
        return _URC_END_OF_STACK;
    }
    capture->addresses[capture->count++] = reinterpret_cast<void*>(address);
    return _URC_NO_REASON;
}

// Return addresses of the calling thread, starting `skip` frames above the caller of this
// function. The unwinder is called directly: backtrace(3) gains an extra frame when a sanitizer
// intercepts it, which would shift every capture by one.
__attribute__((noinline)) int CaptureAddresses(void** addresses, int capacity, int skip)
{
    // One more to skip: the unwinder reports this function's own frame first.
    Capture capture{addresses, capacity, skip + 1, 0};
    _Unwind_Backtrace(&CollectAddress, &capture);
    // Keeps the call above from becoming a jump, which would drop this frame.
    __asm__ __volatile__("" ::: "memory");
    return capture.count;
}

// The address just after the sigreturn trampoline's frame is the interrupted instruction.
std::uintptr_t InstructionPointer(const ucontext_t* context)
{
    return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
}

} // namespace

StackTraceGenerator* StackTraceGeneratorCreator::Create()
{
    return new StackTraceGeneratorPosix();
}

StackTraceGeneratorPosix::StackTraceGeneratorPosix()
    : executableName_(Utf8ToWide(ExecutableFileName()))
{
    // The first unwind sets up the unwinder's tables; do it now rather than inside a signal handler.
    std::array<void*, 2> warmUp{};
    CaptureAddresses(warmUp.data(), static_cast<int>(warmUp.size()), 0);
    GetModuleAddressRanges();
}

StackTraceGeneratorPosix::~StackTraceGeneratorPosix() = default;

void StackTraceGeneratorPosix::GetModuleAddressRanges() const
{
    // Collect outside our lock: dl_iterate_phdr holds the loader's lock while it calls back.
    ModuleWalk walk;
    dl_iterate_phdr(&CollectModule, &walk);
    if (walk.failure)
    {
        std::rethrow_exception(walk.failure);
    }
    std::vector<ModuleAddressMap::Module> found;
    found.reserve(walk.objects.size());
    for (const LoadedObject& object : walk.objects)
    {
        std::wstring name = object.path.empty() ? executableName_ : Utf8ToWide(FileName(object.path));
        found.push_back(ModuleAddressMap::Module{std::move(name), object.start, object.low, object.end});
    }
    modules_.Add(std::move(found));
}

void StackTraceGeneratorPosix::AddFrame(StackTrace& trace, const void* address, bool& refreshed) const
{
    StackFrame frame;
    frame.address = address;
    modules_.Resolve(frame, refreshed, [this] { GetModuleAddressRanges(); });
    trace.AddFrame(std::move(frame));
}

boost::shared_ptr<IStackTrace> StackTraceGeneratorPosix::Generate()
{
    auto trace = boost::make_shared<StackTrace>();
    std::array<void*, MaximumFrames> addresses{};
    // Skip our own frame: the first frame is the caller of Generate.
    const int count = CaptureAddresses(addresses.data(), MaximumFrames - 1, 1);
    bool refreshed = false;
    for (int i = 0; i < count; ++i)
    {
        AddFrame(*trace, addresses[static_cast<std::size_t>(i)], refreshed);
    }
    return trace;
}

boost::shared_ptr<IStackTrace> StackTraceGeneratorPosix::GenerateFromContext(const ucontext_t* context)
{
    auto trace = boost::make_shared<StackTrace>();
    if (context == nullptr)
    {
        return trace;
    }
    const std::uintptr_t faulting = InstructionPointer(context);
    bool refreshed = false;
    AddFrame(*trace, reinterpret_cast<const void*>(faulting), refreshed);

    // The unwinder walks through the kernel's signal frame into the interrupted code; keep what
    // follows the faulting instruction. It reads the code at an address without unwind
    // information, so it must not be started at an address that cannot be read.
    std::size_t added = 0;
    if (IsReadable(faulting))
    {
        std::array<void*, MaximumFrames> addresses{};
        const int count = CaptureAddresses(addresses.data(), MaximumFrames, 0);
        int first = -1;
        for (int i = 0; i < count; ++i)
        {
            if (reinterpret_cast<std::uintptr_t>(addresses[static_cast<std::size_t>(i)]) == faulting)
            {
                first = i;
                break;
            }
        }
        if (first >= 0)
        {
            for (int i = first + 1; i < count; ++i)
            {
                AddFrame(*trace, addresses[static_cast<std::size_t>(i)], refreshed);
                ++added;
            }
        }
    }
    if (added == 0)
    {
        WalkFramePointers(*trace, context, refreshed);
    }
    return trace;
}

// Reads raw words of the interrupted stack, which the address sanitizer may have marked.
__attribute__((no_sanitize("address"))) void StackTraceGeneratorPosix::WalkFramePointers(StackTrace& trace, const ucontext_t* context,
                                                 bool& refreshed) const
{
    // A call through a bad pointer faults before the callee saves anything: its return address is
    // at the stack pointer, and the caller's frame pointer leads on from there. Our code keeps
    // frame pointers; every word is checked before it is read, so a chain that runs into other
    // code ends instead of faulting.
    const auto stackPointer = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    std::uintptr_t framePointer = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RBP]);
    std::size_t frames = 1;
    if (IsReadable(stackPointer) && stackPointer % sizeof(std::uintptr_t) == 0)
    {
        const std::uintptr_t returnAddress = *reinterpret_cast<const std::uintptr_t*>(stackPointer);
        if (returnAddress != 0)
        {
            AddFrame(trace, reinterpret_cast<const void*>(returnAddress), refreshed);
            ++frames;
        }
    }
    std::uintptr_t previous = stackPointer;
    while (frames < MaximumFrames && framePointer > previous && framePointer % sizeof(std::uintptr_t) == 0
           && IsReadable(framePointer) && IsReadable(framePointer + sizeof(std::uintptr_t)))
    {
        const auto* frame = reinterpret_cast<const std::uintptr_t*>(framePointer);
        const std::uintptr_t returnAddress = frame[1];
        if (returnAddress == 0)
        {
            break;
        }
        AddFrame(trace, reinterpret_cast<const void*>(returnAddress), refreshed);
        ++frames;
        previous = framePointer;
        framePointer = frame[0];
    }
}

}} // namespace Torvex::Core
