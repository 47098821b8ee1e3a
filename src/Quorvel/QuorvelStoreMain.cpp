#include "Utility/StandardDescriptors.h"
#include "Vorn/VornStoreCommand.h"

#include <iostream>
#include <string>
#include <vector>

// quorvel-store: stores the TLS certificate settings that "quorvel /validate-existing" checks.
int main(int argc, char** argv)
{
    Torvex::Utility::StandardDescriptors::EnsureOpen();
    Torvex::Utility::StandardDescriptors::IgnoreBrokenPipe();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    return Torvex::Vorn::VornStoreCommand::Run(arguments, std::cout, std::cerr);
}
