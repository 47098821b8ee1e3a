#include "Archive/LogCompressorTestSupport.h"

// Named pipes live outside the file system's folders on Windows, and making a link needs a
// privilege: the folder case of the shared test is the one a log folder here can hold.
std::vector<UnusableLogFile> PlatformUnusableLogFiles()
{
    return {};
}
