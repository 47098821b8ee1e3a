#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <ctime>

namespace Torvex { namespace Core { namespace Platform {

struct RegularFileFacts
{
    std::uint64_t size = 0;
    std::time_t lastWrite = 0;
};

// A regular file's size and last write time in one query of the file system. False when the
// path names no regular file or cannot be queried.
bool ReadRegularFileFacts(const boost::filesystem::path& path, RegularFileFacts& facts);

}}} // namespace Torvex::Core::Platform
