/*
 * Opens the path's native bytes with std::fopen, which interprets `mode` itself.
 */
#include "Core/StdioFilePlatform.h"

namespace Torvex { namespace Core { namespace Platform {

std::FILE* OpenStdioFile(const boost::filesystem::path& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

}}} // namespace Torvex::Core::Platform
