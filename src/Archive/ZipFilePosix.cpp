#include "Archive/ZipFilePlatform.h"

#include <minizip/zip.h>

namespace Torvex { namespace Archive { namespace Platform {

void* OpenZipForWriting(const boost::filesystem::path& path, int appendMode)
{
    return zipOpen(path.c_str(), appendMode);
}

}}} // namespace Torvex::Archive::Platform
