#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <limits>

namespace Torvex { namespace Core {

// The whole file in one buffer, read through BinaryFileFactory's OpenReadOnly, so only a regular
// file is read and nothing waits for a writer. A file whose size the file system knows is read
// to exactly that length; one that reports no size (a file of /proc) is read to its end. A file of more than `maxLength` bytes is
// refused (EFBIG) before or while it is read. Every failure is a FilesystemException carrying the
// error code and the path; a file that shrinks while it is read gives the input/output error of
// a short read.
boost::shared_ptr<SimpleBuffer> ReadFileToBuffer(const boost::filesystem::path& file,
                                                 std::uint64_t maxLength = std::numeric_limits<std::uint64_t>::max());

}} // namespace Torvex::Core
