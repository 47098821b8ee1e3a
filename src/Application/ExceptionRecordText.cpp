/*
 * Turns the facts of one exception record into a single line of text. The code is looked up in a
 * fixed table, and a code without an entry is still printed as a number, just without a name.
 * Access violations and in-page errors then gain the kind of access and the address, and in-page
 * errors also a status. The pieces go straight to the caller's stream and depend on the formatting
 * set at the start.
 */
#include "Application/ExceptionRecordText.h"

#include <iomanip>

namespace Torvex { namespace Application {

namespace {

struct CodeName
{
    std::uint32_t code;
    const wchar_t* name;
};

constexpr CodeName codeNames[] = {
    {0xC0000005, L"Access violation"},
    {0xC000008C, L"Array bounds exceeded"},
    {0x80000003, L"Breakpoint"},
    {0x80000002, L"Datatype misalignment"},
    {0xC000008D, L"Floating point denormal operand"},
    {0xC000008E, L"Floating point divide by zero"},
    {0xC000008F, L"Floating point inexact result"},
    {0xC0000090, L"Floating point invalid operation"},
    {0xC0000091, L"FLoating point overflow"},
    {0xC0000092, L"Floating point stack check"},
    {0xC0000093, L"Floating point underflow"},
    {0x80000001, L"Guard page"},
    {0xC000001D, L"Illegal instruction"},
    {0xC0000006, L"In page error"},
    {0xC0000094, L"Integer divide by zero"},
    {0xC0000095, L"Integer overflow"},
    {0xC0000026, L"Invalid disposition"},
    {0xC0000008, L"Invalid handle"},
    {0xC0000025, L"Noncontinuable exception"},
    {0xC0000096, L"Privileged instruction"},
    {0x80000004, L"Single step"},
    {0xC00000FD, L"Stack overflow"},
    {0xE06D7363, L"C++ exception"},
};

const wchar_t* CodeNameOf(std::uint32_t code)
{
    for (const CodeName& entry : codeNames)
    {
        if (entry.code == code)
        {
            return entry.name;
        }
    }
    return nullptr;
}

} // namespace

void WriteExceptionRecord(std::wostream& text, const ExceptionRecordFacts& record)
{
    // These three settings stay on the stream, while setw covers only the next value and so is
    // repeated before each number.
    text << std::uppercase << std::hex << std::setfill(L'0');
    text << L"Exception at 0x" << std::setw(16) << record.address << L": (0x" << std::setw(8) << record.code
         << L") ";
    if (const wchar_t* name = CodeNameOf(record.code))
    {
        text << name;
    }
    // With code 0xC0000005, access 1, address 0x401000 and fault address 0x10 the line reads
    // "Exception at 0x0000000000401000: (0xC0000005) Access violation writing memory at
    // 0x00000010".
    if (record.code == ExceptionRecordFacts::AccessViolation || record.code == ExceptionRecordFacts::InPageError)
    {
        switch (record.access)
        {
        case ExceptionRecordFacts::AccessRead: text << L" reading memory at 0x"; break;
        case ExceptionRecordFacts::AccessWrite: text << L" writing memory at 0x"; break;
        case ExceptionRecordFacts::AccessExecute: text << L" executing memory at 0x"; break;
        default: text << L" at 0x"; break;
        }
        // Eight digits is a minimum: a longer 64-bit address is printed in full, not cut.
        text << std::setw(8) << record.faultAddress;
    }
    if (record.code == ExceptionRecordFacts::InPageError)
    {
        // Switches back to hexadecimal afterwards, which the header promises the caller; a status
        // of 16 prints as "16", not "10".
        text << L" NTSTATUS " << std::dec << record.status << std::hex;
    }
}

}} // namespace Torvex::Application
