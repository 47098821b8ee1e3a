/*
 * Sends text to a console window when the platform accepts it there, and otherwise to the C
 * stream.
 */
#include "Core/ConsoleOutput.h"

#include "Core/ConsoleOutputPlatform.h"

#include <cstdio>

namespace Torvex { namespace Core {

void ConsoleOutput::Write(const std::string& text)
{
    if (Platform::WriteToConsole(stdout, text))
    {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void ConsoleOutput::WriteError(const std::string& text)
{
    if (Platform::WriteToConsole(stderr, text))
    {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

bool ConsoleOutput::Flush()
{
    // ferror also catches an earlier fwrite that failed, since Write ignores its result.
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    std::clearerr(stdout);
    return written;
}

}} // namespace Torvex::Core
