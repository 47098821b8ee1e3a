#pragma once

// The runner's child program: what its shared part and its platform part give each other.

#include <map>
#include <string>

// The deliberate faults of the child must reach the processor, also in sanitizer builds, and each
// faulting function must keep a frame of its own for the stack traces (noipa, which only GCC has).
#if defined(__clang__)
#define CHILD_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))
#else
#define CHILD_FAULT __attribute__((noinline, noipa, no_sanitize("address", "undefined")))
#endif

namespace RunnerChild {

// What the application does when its first argument names the mode; the result is its exit code.
using Mode = int (*)();
using Modes = std::map<std::string, Mode>;

// The ways to end that only this platform has, added to the shared ones.
void AddPlatformModes(Modes& modes);

// Runs the child application with the platform's entry-point arguments.
int Run(int argc, char** argv);
int Run(int argc, wchar_t** argv);

} // namespace RunnerChild
