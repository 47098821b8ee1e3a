// Loads hostile configuration files and reads the settings the program knows from them.

#include "FuzzSupport.h"

#include "Framework/ConfigurationErrorsException.h"
#include "Framework/ConfigurationManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Torvex;
using namespace Torvex::Framework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const boost::filesystem::path file = Fuzz::ScratchFolder() / "torvex.conf";
    Fuzz::WriteFile(file, data, size);
    try
    {
        const ConfigurationManager configuration(file);
        static_cast<void>(configuration.InternalGet<std::wstring>("Torvex.Library.Diagnostics.EnabledNamespaces", L""));
        std::string narrow;
        static_cast<void>(configuration.TryGetValue("Torvex.Library.Diagnostics.EnabledNamespaces", narrow));
        static_cast<void>(configuration.InternalGet<int>("Torvex.Application.LogRolloverHours", 24));
    }
    catch (const ConfigurationErrorsException&)
    {
        // A malformed line or a value of the wrong kind.
    }
    return 0;
}
