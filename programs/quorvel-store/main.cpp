#include "Framework/StandardDescriptors.h"
#include "Core/PreservedBytes.h"
#include "Vorn/VornStoreCommand.h"

#include <iostream>
#include <string>
#include <vector>

// quorvel-store: stores the TLS certificate settings that "quorvel /validate-existing" checks.
// The arguments keep their exact bytes, as quorvel's do.
int main(int argc, char** argv)
{
    Torvex::Framework::StandardDescriptors::EnsureOpen();
    Torvex::Framework::StandardDescriptors::IgnoreWriteSignals();
    std::vector<std::wstring> arguments;
    for (int index = 1; index < argc; ++index)
    {
        arguments.push_back(argv[index] == nullptr ? std::wstring()
                                                   : Torvex::Core::PreservedBytes::ToWide(argv[index]));
    }
    return Torvex::Vorn::VornStoreCommand::Run(arguments, std::cout, std::cerr);
}
