#pragma once

#include "Framework/ApplicationDataFolderManager.h"

#include <boost/optional.hpp>

#include <string>

namespace Torvex { namespace Framework {

// The Linux folders: per-user under $XDG_DATA_HOME (else $HOME/.local/share), machine-wide under
// /var/lib, temporary under $TMPDIR (else /tmp); the effective user id 0 is the administrator.
class ApplicationDataFolderManagerPosix : public ApplicationDataFolderManager
{
public:
    // What the folders are derived from; read from the process by ReadProcessFacts().
    struct ProcessFacts
    {
        boost::optional<std::string> xdgDataHome;  // $XDG_DATA_HOME
        boost::optional<std::string> home;         // $HOME
        std::string accountHome;                   // the account's home folder from the user database
        boost::optional<std::string> tempDirectory; // $TMPDIR
        std::string userName;                      // the effective user's account name
        bool isAdministrator = false;              // effective user id 0
    };

    // Reads the environment and the effective user's account entry. A failing look-up of the
    // account throws RuntimeException with its error code; a user id without an entry is named
    // by its number.
    static ProcessFacts ReadProcessFacts();

    explicit ApplicationDataFolderManagerPosix(const ProcessFacts& facts);
    ~ApplicationDataFolderManagerPosix() override;

    boost::filesystem::path GetBaseDataFolder(AccountType type) const override;
    boost::filesystem::path GetBaseCacheFolder(AccountType type) const override;
    boost::filesystem::path GetBaseLogFolder(AccountType type) const override;
    // Throws RuntimeException (ENAMETOOLONG) for a temporary directory of PATH_MAX or more.
    boost::filesystem::path GetBaseTempFolder(AccountType type) const override;

private:
    bool IsMachineWide(AccountType type) const;
    // The per-user or machine-wide application-data root. Throws RuntimeException when the user
    // has no usable home folder.
    boost::filesystem::path GetRootFolder(AccountType type) const;

    ProcessFacts facts_;
};

}} // namespace Torvex::Framework
