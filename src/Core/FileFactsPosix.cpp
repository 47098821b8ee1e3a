/*
 * Answers from a single stat call, which follows links, so a link to a regular file counts as one.
 */
#include "Core/FileFactsPlatform.h"

#include <sys/stat.h>

namespace Torvex { namespace Core { namespace Platform {

bool ReadRegularFileFacts(const boost::filesystem::path& path, RegularFileFacts& facts)
{
    struct stat status = {};
    // On failure `facts` keeps its earlier values.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return false;
    }
    facts.size = static_cast<std::uint64_t>(status.st_size);
    facts.lastWrite = status.st_mtime;
    return true;
}

}}} // namespace Torvex::Core::Platform
