#pragma once

#include "Archive/MinizipLibrary.h"

#include <boost/filesystem/path.hpp>

namespace Torvex { namespace Archive { namespace Platform {

// minizip's zipOpen for a path in the platform's own file-name encoding (wide on Windows, where
// minizip is linked statically and opened with file functions of its own): the archive handle,
// or null with errno set where the platform reports one.
void* OpenZipForWriting(const MinizipLibrary& minizip, const boost::filesystem::path& path, int appendMode);

}}} // namespace Torvex::Archive::Platform
