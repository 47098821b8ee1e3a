#include "Core/ConsoleStreamBuffer.h"
#include "Framework/StandardDescriptors.h"
#include "Vorn/VornStoreCommand.h"

#include <ostream>
#include <string>
#include <vector>

// quorvel-store: stores the TLS certificate settings that "quorvel /validate-existing" checks.
// The wide-character entry point: the arguments arrive as the system holds them, whatever the
// ANSI code page. Messages go out as quorvel's do: through a console window's wide interface,
// as UTF-8 when redirected.
int wmain(int argc, wchar_t** argv)
{
    Torvex::Framework::StandardDescriptors::EnsureOpen();
    Torvex::Framework::StandardDescriptors::IgnoreWriteSignals();
    std::vector<std::wstring> arguments;
    for (int index = 1; index < argc; ++index)
    {
        arguments.emplace_back(argv[index] == nullptr ? L"" : argv[index]);
    }
    Torvex::Core::ConsoleStreamBuffer outputBuffer(Torvex::Core::ConsoleStreamBuffer::Output);
    Torvex::Core::ConsoleStreamBuffer errorBuffer(Torvex::Core::ConsoleStreamBuffer::Error);
    std::ostream output(&outputBuffer);
    std::ostream error(&errorBuffer);
    const int exitCode = Torvex::Vorn::VornStoreCommand::Run(arguments, output, error);
    error.flush();
    return exitCode;
}
