#pragma once

#include "Utility/SimpleBuffer.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Utility {

// The whole file in one buffer of exactly its length, read through BinaryFileFactory's
// OpenReadOnly. Every failure is a FilesystemException carrying the error code and the path;
// a file that shrinks while it is read gives the input/output error of a short read.
boost::shared_ptr<SimpleBuffer> ReadFileToBuffer(const boost::filesystem::path& file);

}} // namespace Torvex::Utility
