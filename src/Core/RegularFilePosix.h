#pragma once

#include "Core/FileDescriptorPosix.h"

#include <boost/filesystem/path.hpp>

#include <string>

#include <sys/stat.h>

namespace Torvex { namespace Core {

// Every file that comes from outside (a container, the store, the machine key, the
// configuration) is opened here, so that none of them can hold up the answer: the open never
// waits (a FIFO without a writer, a terminal or a device would), and only a regular file is
// kept, so that no read waits either.
class RegularFilePosix
{
public:
    // What OpenForReading returns for a path that names neither a regular file nor a folder.
    static constexpr int NotRegular = -1;

    // Opens `path` read-only into `descriptor` and fills `status`: 0, or the errno value of the
    // failed open or fstat, EISDIR for a folder, NotRegular for anything else that is not a
    // regular file (status then tells what it is). The descriptor is left blocking, as usual.
    static int OpenForReading(const boost::filesystem::path& path, FileDescriptorPosix& descriptor,
                              struct stat& status);

    // The kind of a file that is not regular, in words: "a named pipe (FIFO)", "a character
    // device", ...
    static std::string DescribeType(mode_t mode);

    // "not a regular file (<kind>)".
    static std::string NotRegularReason(mode_t mode);
};

}} // namespace Torvex::Core
