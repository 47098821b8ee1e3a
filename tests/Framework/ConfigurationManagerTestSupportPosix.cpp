/*
 * Gives the POSIX answers to the two platform questions that the configuration tests ask.
 */
#include "Framework/ConfigurationManagerTestSupport.h"

#include <cerrno>

namespace ConfigurationManagerTestSupport {

int FolderOpenedAsFileError()
{
    return EISDIR;
}

boost::filesystem::path BuiltInConfigurationFile()
{
    return "/etc/torvex/torvex.conf";
}

} // namespace ConfigurationManagerTestSupport
