#pragma once

#include <string>

namespace Torvex { namespace Core {

// Text for standard output and standard error, written through the C library's streams (the
// same buffers std::cout and std::cerr share by default). The programs need nothing else of
// iostreams, whose set-up (eight stream objects and every facet of the classic locale) costs a
// short run a measurable part of its start. On Windows a console window gets the text through
// its wide interface, so names outside its code page show as they are; redirected output stays
// UTF-8 bytes.
class ConsoleOutput
{
public:
    ConsoleOutput() = delete;

    static void Write(const std::string& text);
    static void WriteError(const std::string& text);

    // Flushes standard output: false when anything written to it since the last check was lost
    // (a full disk, a closed pipe). The error state is cleared for the next check.
    static bool Flush();
};

}} // namespace Torvex::Core
