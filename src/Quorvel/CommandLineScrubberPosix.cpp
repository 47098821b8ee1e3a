#include "Quorvel/CommandLineScrubber.h"

#include <cstring>
#include <sys/prctl.h>

namespace Torvex { namespace Quorvel {

namespace {

int argumentCount = 0;
char** argumentVector = nullptr;

// glibc calls the functions of .init_array with the program's own argc and argv, which lets the
// tool find its argument memory without anything in main.
void CaptureArguments(int argc, char** argv, char**)
{
    argumentCount = argc;
    argumentVector = argv;
    // The arguments may hold a password from the first instruction on: no core dump, and no
    // other process of the same user reading this one's memory, for the whole run.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

__attribute__((section(".init_array"), used)) void (*const captureArguments)(int, char**, char**) = &CaptureArguments;

} // namespace

int CommandLineScrubber::Scrub(const std::string& argument)
{
    int scrubbed = 0;
    if (argumentVector == nullptr || argument.empty())
    {
        return scrubbed;
    }
    for (int i = 1; i < argumentCount; ++i)
    {
        char* text = argumentVector[i];
        if (text != nullptr && argument == text)
        {
            std::memset(text, 0, argument.size());
            ++scrubbed;
        }
    }
    return scrubbed;
}

}} // namespace Torvex::Quorvel
