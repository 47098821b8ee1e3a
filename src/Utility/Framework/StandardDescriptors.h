#pragma once

namespace Torvex { namespace Utility {

// Makes sure standard input, output and error are open. A program started with one of them
// closed would otherwise hand that number to the next file it opens, and its messages would
// land in that file (its log, say).
class StandardDescriptors
{
public:
    StandardDescriptors() = delete;

    // Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Call before anything
    // else opens a file.
    static void EnsureOpen();

    // A reader that closes standard output early (`quorvel ... | head -c1`) must not end the
    // program by SIGPIPE before it can say so: the failed write is then an error like any
    // other, which the program reports on standard error while it keeps its exit code.
    // Windows has no such signal.
    static void IgnoreBrokenPipe();
};

}} // namespace Torvex::Utility
