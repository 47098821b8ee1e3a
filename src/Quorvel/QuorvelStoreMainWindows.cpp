#include "Utility/StandardDescriptors.h"
#include "Utility/StringConversion.h"
#include "Vorn/VornStoreCommand.h"

#include <iostream>
#include <string>
#include <vector>

// quorvel-store: stores the TLS certificate settings that "quorvel /validate-existing" checks.
// The wide-character entry point: the arguments arrive as the system holds them, whatever the
// ANSI code page, and go on as UTF-8.
int wmain(int argc, wchar_t** argv)
{
    Torvex::Utility::StandardDescriptors::EnsureOpen();
    Torvex::Utility::StandardDescriptors::IgnoreBrokenPipe();
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index)
    {
        arguments.push_back(argv[index] == nullptr ? std::string() : Torvex::Utility::WideToUtf8(argv[index]));
    }
    return Torvex::Vorn::VornStoreCommand::Run(arguments, std::cout, std::cerr);
}
