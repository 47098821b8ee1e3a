#pragma once

#include <boost/filesystem/path.hpp>

namespace Torvex { namespace Archive { namespace Platform {

// minizip's zipOpen for a path in the platform's own file-name encoding (wide on Windows):
// the archive handle, or null with errno set where the platform reports one.
void* OpenZipForWriting(const boost::filesystem::path& path, int appendMode);

}}} // namespace Torvex::Archive::Platform
