/*
 * Passes the path straight to minizip's plain open function, as POSIX paths are narrow strings.
 */
#include "Archive/ZipFilePlatform.h"

namespace Torvex { namespace Archive { namespace Platform {

void* OpenZipForWriting(const MinizipLibrary& minizip, const boost::filesystem::path& path, int appendMode)
{
    return minizip.open(path.c_str(), appendMode);
}

}}} // namespace Torvex::Archive::Platform
