/*
 * Builds paths below the test's build folder, treating an empty variable like an unset one.
 */
#include "Support/BuildFile.h"

#include <cstdlib>

namespace Torvex { namespace Test {

std::string BuildFile(const std::string& name)
{
    const char* folder = std::getenv("QUORVEL_BINARY_DIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : ".") + "/" + name;
}

}} // namespace Torvex::Test
