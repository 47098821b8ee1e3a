#pragma once

#include <string>

namespace Torvex { namespace Quorvel {

// Overwrites arguments in the process's own argument memory, so that a secret given on the
// command line disappears from the process list (/proc/<pid>/cmdline) for the rest of the run.
class CommandLineScrubber
{
public:
    // Blanks every argument after the program path whose text equals `argument`; returns how many.
    static int Scrub(const std::string& argument);
};

}} // namespace Torvex::Quorvel
