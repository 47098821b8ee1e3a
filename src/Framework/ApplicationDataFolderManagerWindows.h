#pragma once

#include "Framework/ApplicationDataFolderManager.h"

#include <string>

namespace Torvex { namespace Framework {

// The Windows folders: per-user under the local application-data folder, machine-wide under the
// common application-data folder, temporary under GetTempPathW; a process whose token is an
// effective member of the built-in Administrators group is the administrator.
class ApplicationDataFolderManagerWindows : public ApplicationDataFolderManager
{
public:
    // What the folders are derived from; read from the process by ReadProcessFacts().
    struct ProcessFacts
    {
        std::wstring userName;
        bool isAdministrator = false;
        boost::filesystem::path userRoot;     // CSIDL_LOCAL_APPDATA
        boost::filesystem::path machineRoot;  // CSIDL_COMMON_APPDATA
        boost::filesystem::path tempDirectory;  // GetTempPathW
    };

    // Reads the user name, the Administrators membership, the two special folders and the
    // temporary directory. Throws RuntimeException with the system error code when one of them
    // cannot be read, or (ERROR_BUFFER_OVERFLOW) for a temporary directory of MAX_PATH or more.
    static ProcessFacts ReadProcessFacts();

    // SHGetSpecialFolderPathW with the create flag. Throws RuntimeException with the system error code.
    static boost::filesystem::path GetSpecialFolder(int csidl);

    explicit ApplicationDataFolderManagerWindows(const ProcessFacts& facts);
    ~ApplicationDataFolderManagerWindows() override;

    boost::filesystem::path GetBaseDataFolder(AccountType type) const override;
    boost::filesystem::path GetBaseCacheFolder(AccountType type) const override;
    boost::filesystem::path GetBaseLogFolder(AccountType type) const override;
    boost::filesystem::path GetBaseTempFolder(AccountType type) const override;

private:
    bool IsMachineWide(AccountType type) const;
    const boost::filesystem::path& GetRootFolder(AccountType type) const;

    ProcessFacts facts_;
};

}} // namespace Torvex::Framework
