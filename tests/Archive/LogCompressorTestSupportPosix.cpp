/*
 * Lists two kinds of source that cannot be packed, each with the error code expected for it. The
 * paths are made only when a test calls the entry's function with its own folder.
 */
#include "Archive/LogCompressorTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

// A named pipe, and /proc/self/mem, which opens like a file of size 0 and then fails to read.
std::vector<UnusableLogFile> PlatformUnusableLogFiles()
{
    return {
        {"not a regular file",
         [](const Torvex::Test::TestFolder& f) {
             const boost::filesystem::path log = f.Path() / "pipe.log";
             // mkfifo reports failure only through its return value; without this check the test
             // would go on with a path that does not exist.
             if (::mkfifo(log.c_str(), 0600) != 0)
             {
                 throw std::runtime_error("mkfifo");
             }
             return log;
         },
         boost::system::error_code(EISDIR, boost::system::generic_category())},
        {"unreadable while read",
         [](const Torvex::Test::TestFolder& f) {
             const boost::filesystem::path log = f.Path() / "mem.log";
             boost::filesystem::create_symlink("/proc/self/mem", log);
             return log;
         },
         boost::system::error_code(EIO, boost::system::system_category())},
    };
}
