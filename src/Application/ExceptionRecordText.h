#pragma once

#include <cstdint>
#include <ostream>

namespace Torvex { namespace Application {

// What the description of one exception record is made of.
struct ExceptionRecordFacts
{
    // The access kinds of an access violation's or in-page error's first parameter.
    static constexpr std::uint64_t AccessRead = 0;
    static constexpr std::uint64_t AccessWrite = 1;
    static constexpr std::uint64_t AccessExecute = 8;
    static constexpr std::uint64_t AccessUnknown = 0xFF;

    static constexpr std::uint32_t AccessViolation = 0xC0000005;
    static constexpr std::uint32_t InPageError = 0xC0000006;

    std::uint64_t address = 0;  // the faulting instruction
    std::uint32_t code = 0;
    std::uint64_t access = AccessUnknown;
    std::uint64_t faultAddress = 0;  // the inaccessible address
    std::uint64_t status = 0;        // an in-page error's underlying status
};

// "Exception at 0x" and the address (16 hexadecimal digits), ": (0x" and the code (8 digits),
// ") ", the code's name when it has one, for access violations and in-page errors the access and
// the inaccessible address, for in-page errors " NTSTATUS " and the status in decimal. Leaves
// the stream writing upper-case hexadecimal with fill character '0'.
void WriteExceptionRecord(std::wostream& text, const ExceptionRecordFacts& record);

}} // namespace Torvex::Application
