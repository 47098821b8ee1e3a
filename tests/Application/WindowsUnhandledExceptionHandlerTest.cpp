/*
 * Feeds hand-built signal records and register contexts to Describe and compares the wide text
 * that comes back; no signal is raised here. A table pairs signals, reasons and trap numbers with
 * the expected record, and three further tests move the fault address or the stack pointer to tell
 * a stack overflow from an access violation. Both use Interrupted for the registers and MakeInfo
 * for the signal record. The fixed instruction pointer 0x1234 therefore appears in each expected
 * record and again as the single frame of the trace.
 */
#include "Application/WindowsUnhandledExceptionHandler.h"
#include "Application/WindowsUnhandledExceptionHandlerPosix.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

using Torvex::Application::WindowsUnhandledExceptionHandler;
using Torvex::Application::WindowsUnhandledExceptionHandlerPosix;

namespace {

struct FaultCase
{
    const char* name;
    int signal;
    int reason;  // si_code
    // Becomes si_addr. The expected texts pad it to eight hex digits and let it grow beyond them:
    // 0xABC000 gives 0x00ABC000, while 0x7F12345010 keeps its ten digits.
    std::uintptr_t faultAddress;
    // The x86 trap number, stored in REG_TRAPNO. Rows with 14, a page fault, expect "reading",
    // "writing" or "executing"; general protection, 13, expects an access violation without a
    // direction.
    long long trap;
    // Chooses the direction for a page fault: 0x4 is a read, 0x7 (0x4 + 0x2 + 0x1) a write, and
    // 0x15 (0x10 + 0x4 + 0x1) an instruction fetch.
    long long errorCode;
    // Where the reason matches no Windows exception, the signal number stands in as the code and
    // the description is empty, hence the trailing space: SIGFPE is 8, so 0x00000008, and SIGSEGV
    // is 11, so 0x0000000B.
    const wchar_t* record;  // the text before the stack trace
};

// Page-fault error code bits: 0x1 present, 0x2 write, 0x4 user mode, 0x10 instruction fetch.
const FaultCase faultCases[] = {
    {"NullRead", SIGSEGV, SEGV_MAPERR, 0, 14, 0x4,
     L"Exception at 0x0000000000001234: (0xC0000005) Access violation reading memory at 0x00000000"},
    {"WriteWithWideAddress", SIGSEGV, SEGV_ACCERR, 0x7F12345010, 14, 0x7,
     L"Exception at 0x0000000000001234: (0xC0000005) Access violation writing memory at 0x7F12345010"},
    {"InstructionFetch", SIGSEGV, SEGV_ACCERR, 0xABC000, 14, 0x15,
     L"Exception at 0x0000000000001234: (0xC0000005) Access violation executing memory at 0x00ABC000"},
    {"GeneralProtection", SIGSEGV, SI_KERNEL, 0, 13, 0,
     L"Exception at 0x0000000000001234: (0xC0000005) Access violation at 0x00000000"},
    {"MappedFileBeyondItsEnd", SIGBUS, BUS_ADRERR, 0x7F0000001000, 14, 0x4,
     L"Exception at 0x0000000000001234: (0xC0000006) In page error reading memory at 0x7F0000001000 NTSTATUS 2"},
    {"Misaligned", SIGBUS, BUS_ADRALN, 0x1001, 17, 0,
     L"Exception at 0x0000000000001234: (0x80000002) Datatype misalignment"},
    {"IntegerDivide", SIGFPE, FPE_INTDIV, 0x1234, 0, 0,
     L"Exception at 0x0000000000001234: (0xC0000094) Integer divide by zero"},
    {"IntegerOverflow", SIGFPE, FPE_INTOVF, 0x1234, 4, 0,
     L"Exception at 0x0000000000001234: (0xC0000095) Integer overflow"},
    {"FloatDivide", SIGFPE, FPE_FLTDIV, 0x1234, 19, 0,
     L"Exception at 0x0000000000001234: (0xC000008E) Floating point divide by zero"},
    {"FloatOverflow", SIGFPE, FPE_FLTOVF, 0x1234, 19, 0,
     L"Exception at 0x0000000000001234: (0xC0000091) FLoating point overflow"},
    {"FloatUnderflow", SIGFPE, FPE_FLTUND, 0x1234, 19, 0,
     L"Exception at 0x0000000000001234: (0xC0000093) Floating point underflow"},
    {"FloatInexact", SIGFPE, FPE_FLTRES, 0x1234, 19, 0,
     L"Exception at 0x0000000000001234: (0xC000008F) Floating point inexact result"},
    {"FloatInvalid", SIGFPE, FPE_FLTINV, 0x1234, 19, 0,
     L"Exception at 0x0000000000001234: (0xC0000090) Floating point invalid operation"},
    {"Subscript", SIGFPE, FPE_FLTSUB, 0x1234, 5, 0,
     L"Exception at 0x0000000000001234: (0xC000008C) Array bounds exceeded"},
    {"UndiagnosedFloat", SIGFPE, FPE_FLTUNK, 0x1234, 19, 0, L"Exception at 0x0000000000001234: (0x00000008) "},
    {"IllegalOperand", SIGILL, ILL_ILLOPN, 0x1234, 6, 0,
     L"Exception at 0x0000000000001234: (0xC000001D) Illegal instruction"},
    {"PrivilegedOpcode", SIGILL, ILL_PRVOPC, 0x1234, 6, 0,
     L"Exception at 0x0000000000001234: (0xC0000096) Privileged instruction"},
    {"BreakpointInstruction", SIGTRAP, SI_KERNEL, 0, 3, 0,
     L"Exception at 0x0000000000001234: (0x80000003) Breakpoint"},
    {"Breakpoint", SIGTRAP, TRAP_BRKPT, 0, 3, 0, L"Exception at 0x0000000000001234: (0x80000003) Breakpoint"},
    {"Trace", SIGTRAP, TRAP_TRACE, 0, 1, 0, L"Exception at 0x0000000000001234: (0x80000004) Single step"},
    {"SentByAnotherProcess", SIGSEGV, SI_USER, 0, 0, 0, L"Exception at 0x0000000000001234: (0x0000000B) "},
};

// A context interrupted at 0x1234, an address without code, whose stack holds no frames.
struct Interrupted
{
    ucontext_t context{};
    std::array<std::uint64_t, 16> stack{};

    Interrupted(long long trap, long long errorCode)
    {
        context.uc_mcontext.gregs[REG_RIP] = 0x1234;
        // Points into the middle of the object's own array, leaving 64 zeroed bytes on either
        // side. A copy of the object would still point at the original's array.
        context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(&stack[8]));
        context.uc_mcontext.gregs[REG_RBP] = 0;
        context.uc_mcontext.gregs[REG_TRAPNO] = trap;
        context.uc_mcontext.gregs[REG_ERR] = errorCode;
    }

    std::uintptr_t StackPointer() const { return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]); }
};

siginfo_t MakeInfo(int signal, int reason, std::uintptr_t faultAddress)
{
    siginfo_t info{};
    info.si_signo = signal;
    info.si_code = reason;
    info.si_addr = reinterpret_cast<void*>(faultAddress);
    return info;
}

// The exact trace expected for Interrupted: an address in no module prints as <unknown> with
// sixteen digits. One extra or missing frame fails the comparisons that append this.
const std::wstring traceOfInterrupted = L"\nStack Trace\n<unknown>:0000000000001234\n";

} // namespace

TEST(DescribeTest, WritesTheRecordThenTheInterruptedStack)
{
    for (const FaultCase& fault : faultCases)
    {
        // EXPECT_EQ lets the loop go on after a mismatch, so the row's name is needed to tell
        // which case failed.
        SCOPED_TRACE(fault.name);
        const Interrupted interrupted(fault.trap, fault.errorCode);
        const siginfo_t info = MakeInfo(fault.signal, fault.reason, fault.faultAddress);

        EXPECT_EQ(std::wstring(fault.record) + traceOfInterrupted,
                  WindowsUnhandledExceptionHandlerPosix::Describe(info, &interrupted.context));
    }
}

TEST(DescribeStackOverflowTest, FaultNextToTheStackPointerIsStackOverflow)
{
    const Interrupted interrupted(14, 0x6);
    // One address just below the stack pointer, where a push would write, and one 4096 bytes above
    // it: closeness counts in both directions.
    for (const std::uintptr_t faultAddress : {interrupted.StackPointer() - 8, interrupted.StackPointer() + 4096})
    {
        const siginfo_t info = MakeInfo(SIGSEGV, SEGV_MAPERR, faultAddress);
        EXPECT_EQ(L"Exception at 0x0000000000001234: (0xC00000FD) Stack overflow" + traceOfInterrupted,
                  WindowsUnhandledExceptionHandlerPosix::Describe(info, &interrupted.context));
    }
}

TEST(DescribeStackOverflowTest, StackPointerPastTheStackIsStackOverflow)
{
    Interrupted interrupted(14, 0x6);
    // The first page is never mapped.
    interrupted.context.uc_mcontext.gregs[REG_RSP] = 0x800;
    // This address is far from the stack pointer, so only the unusable stack pointer itself can
    // lead to the overflow result.
    const siginfo_t info = MakeInfo(SIGSEGV, SEGV_MAPERR, 0x7F0000000000);
    EXPECT_EQ(L"Exception at 0x0000000000001234: (0xC00000FD) Stack overflow" + traceOfInterrupted,
              WindowsUnhandledExceptionHandlerPosix::Describe(info, &interrupted.context));
}

TEST(DescribeStackOverflowTest, FaultFarFromTheStackIsAccessViolation)
{
    const Interrupted interrupted(14, 0x6);
    // Same trap and error code as in the nearby-fault test, but 1 MiB below the stack pointer, so
    // distance alone changes the outcome.
    const siginfo_t info = MakeInfo(SIGSEGV, SEGV_MAPERR, interrupted.StackPointer() - 1024 * 1024);
    const std::wstring text = WindowsUnhandledExceptionHandlerPosix::Describe(info, &interrupted.context);
    // Only the start is compared, because the address that follows depends on where the array lies
    // in this run.
    EXPECT_EQ(0u, text.find(L"Exception at 0x0000000000001234: (0xC0000005) Access violation writing memory at 0x"))
        << text;
}
