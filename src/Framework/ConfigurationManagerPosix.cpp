#include "Framework/ConfigurationManager.h"

#include "Core/FileTrustPosix.h"

#include <sys/stat.h>

namespace Torvex { namespace Framework {

boost::filesystem::path ConfigurationManager::BuiltInFile()
{
    return boost::filesystem::path("/etc/torvex/torvex.conf");
}

bool ConfigurationManager::IsFileTrusted(const boost::filesystem::path& file, std::string& reason)
{
    struct stat status
    {
    };
    // What is missing or not a regular file is left to the reading, which says so.
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        return true;
    }
    // The folders count as well: whoever can write one of them can put another file in its place.
    return Core::FileTrustPosix::IsTrusted(status, S_IWGRP | S_IWOTH, "it", "allow writing only to its owner (mode 0644)",
                                     reason) &&
           Core::FileTrustPosix::AreFoldersTrusted(file.has_parent_path() ? file.parent_path() : boost::filesystem::path("."),
                                             reason);
}

}} // namespace Torvex::Framework
