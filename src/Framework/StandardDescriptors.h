#pragma once

namespace Torvex { namespace Framework {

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
    // program by SIGPIPE before it can say so, nor a file-size limit (`ulimit -f`) by SIGXFSZ:
    // the failed write (EPIPE, EFBIG) is then an error like any other, like a full disk, which
    // the program reports while it keeps its answer. Windows has no such signals.
    static void IgnoreWriteSignals();
};

}} // namespace Torvex::Framework
