/*
 * Gives EISDIR as the errno value expected on POSIX.
 */
#include "Utility/ConfigurationManagerTestSupport.h"

#include <cerrno>

namespace ConfigurationManagerTestSupport {

int FolderOpenedAsFileError()
{
    return EISDIR;
}

} // namespace ConfigurationManagerTestSupport
