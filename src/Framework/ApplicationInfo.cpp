/*
 * Fills the process facts once, at construction, by calling the static readers of
 * ApplicationInfoPosix and widening their UTF-8 results for the getters.
 */
#include "Framework/ApplicationInfo.h"

#include "Framework/ApplicationInfoPosix.h"
#include "Core/StringConversion.h"

namespace Torvex { namespace Framework {

ApplicationInfo::ApplicationInfo()
{
    const std::string path = ApplicationInfoPosix::ReadExecutablePath();
    executablePath_ = Core::Utf8ToWide(path);

    // /proc/self/exe is already absolute, so it is its own full form.
    std::string directory;
    std::string name;
    // An unreadable executable path arrives here as an empty string and yields an empty directory
    // and an empty name, not an exception.
    ApplicationInfoPosix::SplitPath(path, directory, name);
    executableDirectory_ = Core::Utf8ToWide(directory);
    executableName_ = Core::Utf8ToWide(name);

    commandLine_ = ApplicationInfoPosix::JoinArguments(ApplicationInfoPosix::ReadArguments());
    workingDirectory_ = Core::Utf8ToWide(ApplicationInfoPosix::ReadWorkingDirectory());
    processId_ = ApplicationInfoPosix::ReadProcessId();
}

ApplicationInfo::~ApplicationInfo() = default;

}} // namespace Torvex::Framework
