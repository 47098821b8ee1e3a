// The runner's child program on Linux: faults that only a POSIX system raises (page protections, a
// stack overflow caught on the alternate signal stack, a signal raised by hand).

#include "Application/RunnerChildProgram.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void PrintAddress(const char* label, const void* address)
{
    std::cout << label << ' ' << std::hex << std::uppercase << reinterpret_cast<std::uintptr_t>(address) << std::endl;
}

void* MapPage(int protection)
{
    void* page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), protection,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
    {
        throw std::runtime_error("mmap failed");
    }
    return page;
}

CHILD_FAULT void WriteToReadOnlyPage()
{
    auto* page = static_cast<volatile char*>(MapPage(PROT_READ));
    PrintAddress("page", const_cast<char*>(page));
    page[16] = 1;
}

CHILD_FAULT void JumpToDataPage()
{
    void* page = MapPage(PROT_READ | PROT_WRITE);
    PrintAddress("page", page);
    void (*function)() = nullptr;
    std::memcpy(&function, &page, sizeof(function));
    function();
    // Not a tail call: the return address stays in this function.
    std::cout << "returned" << std::endl;
}

// Never reached: it only keeps the compiler from calling the recursion infinite.
volatile int lastDepth = -1;

CHILD_FAULT int RecurseWithoutEnd(int depth)
{
    if (depth == lastDepth)
    {
        return 0;
    }
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return RecurseWithoutEnd(depth + 1) + frame[0];
}

// A fault signal that no fault raised: the process must still end by it.
CHILD_FAULT void RaiseSegmentationFault()
{
    raise(SIGSEGV);
    std::cout << "returned" << std::endl;
}

} // namespace

namespace RunnerChild {

void AddPlatformModes(Modes& modes)
{
    modes.insert({
        {"read-only-write", [] { WriteToReadOnlyPage(); return 0; }},
        {"execute-data", [] { JumpToDataPage(); return 0; }},
        {"stack-overflow", [] { return RecurseWithoutEnd(0); }},
        {"raise-segv", [] { RaiseSegmentationFault(); return 0; }},
    });
}

} // namespace RunnerChild

int main(int argc, char** argv)
{
    return RunnerChild::Run(argc, argv);
}
