#include "Utility/ConfigurationManagerTestSupport.h"

#include <cerrno>

namespace ConfigurationManagerTestSupport {

// The run-time maps the system's access-denied answer for a folder to EACCES.
int FolderOpenedAsFileError()
{
    return EACCES;
}

} // namespace ConfigurationManagerTestSupport
