#include "Application/WindowsUnhandledExceptionHandler.h"
#include "Application/WindowsUnhandledExceptionHandlerPosix.h"

#include "Application/ExceptionRecordText.h"
#include "Logging/Logger.h"
#include "Core/RuntimeException.h"
#include "Core/StackTraceGeneratorPosix.h"
#include "Core/StringConversion.h"

#include <boost/system/error_code.hpp>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sstream>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Torvex { namespace Application {

namespace {

constexpr std::uint32_t AccessViolation = ExceptionRecordFacts::AccessViolation;
constexpr std::uint32_t InPageError = ExceptionRecordFacts::InPageError;
constexpr std::uint32_t StackOverflow = 0xC00000FD;

constexpr std::uint64_t AccessRead = ExceptionRecordFacts::AccessRead;
constexpr std::uint64_t AccessWrite = ExceptionRecordFacts::AccessWrite;
constexpr std::uint64_t AccessExecute = ExceptionRecordFacts::AccessExecute;
constexpr std::uint64_t AccessUnknown = ExceptionRecordFacts::AccessUnknown;

// x86-64 page-fault error code bits and trap number.
constexpr std::uint64_t PageFaultWrite = 0x2;
constexpr std::uint64_t PageFaultInstructionFetch = 0x10;
constexpr std::uint64_t PageFaultTrap = 14;

// A fault this close to the interrupted stack pointer hits the end of the stack: everything
// between the two is the stack itself.
constexpr std::uintptr_t StackOverflowReach = 64 * 1024;

constexpr std::size_t AlternateStackSize = 1024 * 1024;

// The thread that reports a fault; 0 while none does.
std::atomic<pid_t> reportingThread{0};

using FaultRecord = ExceptionRecordFacts;

std::uint64_t Register(const ucontext_t* context, int index)
{
    return static_cast<std::uint64_t>(context->uc_mcontext.gregs[index]);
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

bool IsStackOverflow(std::uintptr_t faultAddress, const ucontext_t* context)
{
    if (context == nullptr)
    {
        return false;
    }
    const std::uintptr_t stackPointer = Register(context, REG_RSP);
    const std::uintptr_t low = stackPointer > StackOverflowReach ? stackPointer - StackOverflowReach : 0;
    if (faultAddress >= low && faultAddress - low <= 2 * StackOverflowReach)
    {
        return true;
    }
    // A frame larger than the room left moves the stack pointer itself past the stack's end.
    return !IsReadable(stackPointer);
}

std::uint64_t AccessOf(const ucontext_t* context)
{
    if (context == nullptr || Register(context, REG_TRAPNO) != PageFaultTrap)
    {
        return AccessUnknown;
    }
    const std::uint64_t error = Register(context, REG_ERR);
    if ((error & PageFaultInstructionFetch) != 0)
    {
        return AccessExecute;
    }
    return (error & PageFaultWrite) != 0 ? AccessWrite : AccessRead;
}

std::uint32_t FloatingPointCode(int reason)
{
    switch (reason)
    {
    case FPE_INTDIV: return 0xC0000094;
    case FPE_INTOVF: return 0xC0000095;
    case FPE_FLTDIV: return 0xC000008E;
    case FPE_FLTOVF: return 0xC0000091;
    case FPE_FLTUND: return 0xC0000093;
    case FPE_FLTRES: return 0xC000008F;
    case FPE_FLTINV: return 0xC0000090;
    case FPE_FLTSUB: return 0xC000008C;
    default: return SIGFPE;
    }
}

// Fills the record the way the processor fault would have been reported as an exception.
FaultRecord MakeRecord(const siginfo_t& info, const ucontext_t* context)
{
    FaultRecord record;
    if (context != nullptr)
    {
        record.address = Register(context, REG_RIP);
    }
    const auto faultAddress = reinterpret_cast<std::uintptr_t>(info.si_addr);
    if (info.si_code <= 0)
    {
        // Sent by a process, not raised by the processor: the code is the signal's number.
        record.code = static_cast<std::uint32_t>(info.si_signo);
        return record;
    }
    switch (info.si_signo)
    {
    case SIGSEGV:
        record.code = IsStackOverflow(faultAddress, context) ? StackOverflow : AccessViolation;
        record.access = AccessOf(context);
        record.faultAddress = faultAddress;
        break;
    case SIGBUS:
        if (info.si_code == BUS_ADRALN)
        {
            record.code = 0x80000002;
        }
        else
        {
            // A mapped file page that cannot be read in. The kernel's reason code stands where
            // the exception record carries the underlying status.
            record.code = InPageError;
            record.access = AccessOf(context);
            record.faultAddress = faultAddress;
            record.status = static_cast<std::uint64_t>(info.si_code);
        }
        break;
    case SIGFPE:
        record.code = FloatingPointCode(info.si_code);
        break;
    case SIGILL:
        record.code = (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
        break;
    case SIGTRAP:
        record.code = (info.si_code == TRAP_TRACE || info.si_code == TRAP_HWBKPT || info.si_code == TRAP_BRANCH)
            ? 0x80000004
            : 0x80000003;
        break;
    default:
        record.code = static_cast<std::uint32_t>(info.si_signo);
        break;
    }
    return record;
}

void EndBySignal(int signalNumber)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    // The signal is blocked while its handler runs: it stays pending and takes its default
    // action as soon as the handler returns.
    raise(signalNumber);
}

void Report(const siginfo_t& info, const ucontext_t* context)
{
    Logging::Logger& logger = Logging::Logger::Instance();
    if (!logger.IsEnabled(Logging::LogLevel::Fatal))
    {
        return;
    }
    logger.Log(Logging::LogLevel::Fatal, Logging::FormatNamespace("WindowsUnhandledExceptionHandler"),
               WindowsUnhandledExceptionHandlerPosix::Describe(info, context));
}

void OnSignal(int signalNumber, siginfo_t* info, void* context)
{
    const pid_t self = gettid();
    pid_t expected = 0;
    if (!reportingThread.compare_exchange_strong(expected, self))
    {
        if (expected != self)
        {
            // Another thread reports its fault and then ends the process.
            for (;;)
            {
                pause();
            }
        }
        EndBySignal(signalNumber);
        return;
    }
    try
    {
        Report(*info, static_cast<const ucontext_t*>(context));
    }
    catch (...)
    {
    }
    EndBySignal(signalNumber);
}

[[noreturn]] void ThrowSystemError(const Core::ThrowLocation& location, int error)
{
    throw Core::RuntimeException(location) << Core::TagErrorCode(boost::system::error_code(error, boost::system::system_category()));
}

} // namespace

// What the constructor changed, undone in reverse order when it is destroyed.
struct WindowsUnhandledExceptionHandler::State
{
    void* mapping = MAP_FAILED;
    std::size_t mappingSize = 0;
    bool stackInstalled = false;
    stack_t previousStack{};
    pid_t installingThread = 0;
    std::size_t actionsInstalled = 0;
    std::array<struct sigaction, 5> previousActions{};

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ~State()
    {
        while (actionsInstalled > 0)
        {
            --actionsInstalled;
            sigaction(WindowsUnhandledExceptionHandlerPosix::Signals()[actionsInstalled],
                      &previousActions[actionsInstalled], nullptr);
        }
        if (stackInstalled)
        {
            if (gettid() != installingThread)
            {
                // The installing thread may still run on the alternate stack's address: keep it.
                return;
            }
            sigaltstack(&previousStack, nullptr);
        }
        if (mapping != MAP_FAILED)
        {
            munmap(mapping, mappingSize);
        }
    }
};

WindowsUnhandledExceptionHandler::WindowsUnhandledExceptionHandler()
    : state_(std::make_unique<State>())
{
    Logging::Logger::Instance();
    Core::StackTraceGenerator::Instance();

    // The alternate stack, with an inaccessible page below it so that running out of it faults.
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    state_->mappingSize = AlternateStackSize + pageSize;
    state_->mapping = mmap(nullptr, state_->mappingSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (state_->mapping == MAP_FAILED)
    {
        ThrowSystemError(TORVEX_THROW_LOCATION, errno);
    }
    if (mprotect(state_->mapping, pageSize, PROT_NONE) != 0)
    {
        ThrowSystemError(TORVEX_THROW_LOCATION, errno);
    }
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(state_->mapping) + pageSize;
    stack.ss_size = AlternateStackSize;
    if (sigaltstack(&stack, &state_->previousStack) != 0)
    {
        ThrowSystemError(TORVEX_THROW_LOCATION, errno);
    }
    state_->stackInstalled = true;
    state_->installingThread = gettid();

    struct sigaction action {};
    action.sa_sigaction = &OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault of any of these while a report runs then takes its default action at once.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : WindowsUnhandledExceptionHandlerPosix::Signals())
    {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : WindowsUnhandledExceptionHandlerPosix::Signals())
    {
        if (sigaction(signalNumber, &action, &state_->previousActions[state_->actionsInstalled]) != 0)
        {
            ThrowSystemError(TORVEX_THROW_LOCATION, errno);
        }
        ++state_->actionsInstalled;
    }
}

WindowsUnhandledExceptionHandler::~WindowsUnhandledExceptionHandler() = default;

const std::array<int, 5>& WindowsUnhandledExceptionHandlerPosix::Signals()
{
    static const std::array<int, 5> signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
    return signals;
}

std::wstring WindowsUnhandledExceptionHandlerPosix::Describe(const siginfo_t& info, const ucontext_t* context)
{
    std::wostringstream text;
    WriteExceptionRecord(text, MakeRecord(info, context));
    try
    {
        auto* generator = dynamic_cast<Core::StackTraceGeneratorPosix*>(&Core::StackTraceGenerator::Instance());
        if (generator != nullptr)
        {
            const std::wstring trace = Core::Utf8ToWide(generator->GenerateFromContext(context)->ToString());
            text << L"\nStack Trace\n" << trace;
        }
    }
    catch (...)
    {
        // The records alone.
    }
    return text.str();
}

}} // namespace Torvex::Application
