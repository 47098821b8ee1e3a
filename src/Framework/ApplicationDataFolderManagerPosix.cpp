/*
 * Derives the Linux folders from a snapshot of the environment and the effective user's account
 * entry. ReadProcessFacts takes the snapshot, the constructor copies it, and the base-folder
 * methods compute from that copy, so later changes to the environment have no effect.
 * IsMachineWide settles the account type, GetRootFolder picks the root for data, cache and log,
 * and the temporary folder is built separately. Create runs these steps in order and returns a
 * manager whose tables are filled.
 */
#include "Framework/ApplicationDataFolderManagerPosix.h"

#include "Core/RuntimeException.h"

#include <boost/system/error_code.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace Torvex { namespace Framework {

namespace {

const char* const VendorFolder = "Torvex";
const char* const MachineRoot = "/var/lib";
const char* const DefaultTempDirectory = "/tmp";

// Keeps an unset variable (none) apart from one set to an empty string, and copies the value
// because getenv's storage can change with a later setenv.
boost::optional<std::string> Environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
    {
        return boost::none;
    }
    return std::string(value);
}

bool IsAbsolute(const boost::optional<std::string>& path)
{
    return path && !path->empty() && (*path)[0] == '/';
}

[[noreturn]] void ThrowSystemError(int error, const Core::ThrowLocation& location)
{
    throw Core::RuntimeException(location) << Core::TagErrorCode(boost::system::error_code(error, boost::system::system_category()));
}

} // namespace

ApplicationDataFolderManagerPosix::ProcessFacts ApplicationDataFolderManagerPosix::ReadProcessFacts()
{
    ProcessFacts facts;
    facts.xdgDataHome = Environment("XDG_DATA_HOME");
    facts.home = Environment("HOME");
    facts.tempDirectory = Environment("TMPDIR");

    const uid_t user = geteuid();
    facts.isAdministrator = user == 0;

    // sysconf returns -1 when there is no fixed limit; 16384 bytes is then the first try. Either
    // size is only a start, since the loop below doubles it on ERANGE, for example from 1024 to
    // 2048.
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    int error = 0;
    while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &result)) == ERANGE)
    {
        buffer.resize(buffer.size() * 2);
    }
    // Zero with a null result means that the account has no entry, which is not a failure, so the
    // code and the result are tested separately.
    if (error != 0)
    {
        ThrowSystemError(error, TORVEX_THROW_LOCATION);
    }
    if (result == nullptr)
    {
        // Containers often run ids that have no account entry; the id still names the user.
        facts.userName = std::to_string(user);
    }
    else
    {
        // The entry's strings point into buffer, which is freed when this method returns, so they
        // are copied into facts.
        facts.userName = entry.pw_name != nullptr ? entry.pw_name : std::to_string(user);
        facts.accountHome = entry.pw_dir != nullptr ? entry.pw_dir : "";
    }
    return facts;
}

ApplicationDataFolderManagerPosix::ApplicationDataFolderManagerPosix(const ProcessFacts& facts) : facts_(facts)
{
}

ApplicationDataFolderManagerPosix::~ApplicationDataFolderManagerPosix() = default;

bool ApplicationDataFolderManagerPosix::IsMachineWide(AccountType type) const
{
    return type == Machine || (type == Automatic && facts_.isAdministrator);
}

// With XDG_DATA_HOME set to "data" and HOME to "/home/u", the first is skipped as relative and the
// result is /home/u/.local/share. Initialize asks for User first, so a user without a usable home
// makes Create throw, even for an administrator.
boost::filesystem::path ApplicationDataFolderManagerPosix::GetRootFolder(AccountType type) const
{
    if (IsMachineWide(type))
    {
        return boost::filesystem::path(MachineRoot);
    }
    // Relative settings are ignored, as the XDG rules ask: they would move with the current directory.
    if (IsAbsolute(facts_.xdgDataHome))
    {
        return boost::filesystem::path(*facts_.xdgDataHome);
    }
    if (IsAbsolute(facts_.home))
    {
        return boost::filesystem::path(*facts_.home) / ".local" / "share";
    }
    if (!facts_.accountHome.empty() && facts_.accountHome[0] == '/')
    {
        return boost::filesystem::path(facts_.accountHome) / ".local" / "share";
    }
    throw Core::RuntimeException(TORVEX_THROW_LOCATION)
        << Core::TagErrorCode(boost::system::error_code(ENOENT, boost::system::system_category()))
        << Core::TagErrorMessage("The current user has no home folder");
}

boost::filesystem::path ApplicationDataFolderManagerPosix::GetBaseDataFolder(AccountType type) const
{
    return GetRootFolder(type) / VendorFolder / "Data";
}

boost::filesystem::path ApplicationDataFolderManagerPosix::GetBaseCacheFolder(AccountType type) const
{
    return GetRootFolder(type) / VendorFolder / "Cache";
}

boost::filesystem::path ApplicationDataFolderManagerPosix::GetBaseLogFolder(AccountType type) const
{
    return GetRootFolder(type) / VendorFolder / "Log";
}

boost::filesystem::path ApplicationDataFolderManagerPosix::GetBaseTempFolder(AccountType type) const
{
    const std::string directory = facts_.tempDirectory && !facts_.tempDirectory->empty()
                                      ? *facts_.tempDirectory
                                      : std::string(DefaultTempDirectory);
    // PATH_MAX counts the terminating NUL, so a directory of exactly that length is already too
    // long.
    if (directory.size() >= PATH_MAX)
    {
        throw Core::RuntimeException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(ENAMETOOLONG, boost::system::system_category()))
            << Core::TagErrorPath(boost::filesystem::path(directory));
    }
    // The user name keeps users who share /tmp apart: "guest" gets /tmp/Torvex_guest, while
    // machine-wide types get /tmp/Torvex.
    std::string name = VendorFolder;
    if (!IsMachineWide(type))
    {
        name += "_" + facts_.userName;
    }
    return boost::filesystem::path(directory) / name;
}

ApplicationDataFolderManager* ApplicationDataFolderManagerCreator::Create()
{
    // Initialize may throw; until release the unique_ptr still owns the manager and frees it.
    auto manager = std::make_unique<ApplicationDataFolderManagerPosix>(ApplicationDataFolderManagerPosix::ReadProcessFacts());
    manager->Initialize();
    return manager.release();
}

}} // namespace Torvex::Framework
