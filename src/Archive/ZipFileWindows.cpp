#include "Archive/ZipFilePlatform.h"

// iowin32.h uses zip.h's macros without including it.
#include <minizip/zip.h>

#include <minizip/iowin32.h>

namespace Torvex { namespace Archive { namespace Platform {

// minizip's own file functions for wide names (CreateFileW), so that no name goes through the
// ANSI code page.
void* OpenZipForWriting(const boost::filesystem::path& path, int appendMode)
{
    zlib_filefunc64_def functions{};
    fill_win32_filefunc64W(&functions);
    return zipOpen2_64(path.c_str(), appendMode, nullptr, &functions);
}

}}} // namespace Torvex::Archive::Platform
