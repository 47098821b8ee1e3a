/*
 * Takes a snapshot of the process's paths, command line and id in the constructor, reading them
 * through ApplicationInfoPosix. workingDirectory_ is therefore the folder that was current at
 * construction.
 */
#include "Utility/Framework/ApplicationInfo.h"

#include "Utility/Framework/ApplicationInfoPosix.h"
#include "Utility/StringConversion.h"

namespace Torvex { namespace Utility {

ApplicationInfo::ApplicationInfo()
{
    const std::string path = ApplicationInfoPosix::ReadExecutablePath();
    executablePath_ = Utf8ToWide(path);

    // /proc/self/exe is already absolute, so it is its own full form.
    std::string directory;
    std::string name;
    ApplicationInfoPosix::SplitPath(path, directory, name);
    executableDirectory_ = Utf8ToWide(directory);
    executableName_ = Utf8ToWide(name);

    // Stored without Utf8ToWide, unlike the narrow paths: the joined text already has the member's
    // type.
    commandLine_ = ApplicationInfoPosix::JoinArguments(ApplicationInfoPosix::ReadArguments());
    workingDirectory_ = Utf8ToWide(ApplicationInfoPosix::ReadWorkingDirectory());
    processId_ = ApplicationInfoPosix::ReadProcessId();
}

ApplicationInfo::~ApplicationInfo() = default;

}} // namespace Torvex::Utility
