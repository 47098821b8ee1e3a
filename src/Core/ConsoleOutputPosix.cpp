#include "Core/ConsoleOutputPlatform.h"

namespace Torvex { namespace Core { namespace Platform {

// A terminal on Linux takes UTF-8 bytes as they are.
bool WriteToConsole(std::FILE*, const std::string&)
{
    return false;
}

}}} // namespace Torvex::Core::Platform
