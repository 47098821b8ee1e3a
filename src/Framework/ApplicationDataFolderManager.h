#pragma once

#include "Core/Singleton.h"

#include <boost/filesystem/path.hpp>

#include <array>

namespace Torvex { namespace Framework {

class ApplicationDataFolderManager;

// Makes the platform's folder manager with its tables filled.
struct ApplicationDataFolderManagerCreator
{
    static ApplicationDataFolderManager* Create();
};

// Where the framework's programs keep data, cache files, logs and temporary files. Every base
// folder is worked out once, by Initialize(); the accessors only join and create sub-folders.
class ApplicationDataFolderManager
    : public Core::Singleton<ApplicationDataFolderManager, ApplicationDataFolderManagerCreator,
                       Core::LifetimePolicyAtExit<ApplicationDataFolderManager>>
{
public:
    enum AccountType
    {
        User = 0,       // always the current user's folders
        Automatic = 1,  // machine-wide with administrator rights, else the user's
        Machine = 2     // always machine-wide
    };

    ~ApplicationDataFolderManager() override;

    // `base` joined with `sub`; unless `skipCreation`, the folder is created with every missing
    // parent (an existing folder is fine). Throws FilesystemException with the error code and
    // the joined path when it cannot be created.
    boost::filesystem::path GetFolder(const boost::filesystem::path& base, const boost::filesystem::path& sub,
                                      bool skipCreation) const;

    boost::filesystem::path GetDataFolder(const boost::filesystem::path& sub, AccountType type, bool skipCreation) const;
    boost::filesystem::path GetCacheFolder(const boost::filesystem::path& sub, AccountType type, bool skipCreation) const;
    boost::filesystem::path GetLogFolder(const boost::filesystem::path& sub, AccountType type, bool skipCreation) const;
    boost::filesystem::path GetTempFolder(const boost::filesystem::path& sub, AccountType type, bool skipCreation) const;

    // Root, "Torvex" and the kind's name ("Data", "Cache", "Log"); nothing is created.
    virtual boost::filesystem::path GetBaseDataFolder(AccountType type) const = 0;
    virtual boost::filesystem::path GetBaseCacheFolder(AccountType type) const = 0;
    virtual boost::filesystem::path GetBaseLogFolder(AccountType type) const = 0;
    // The temporary directory and "Torvex", with "_" and the user name for per-user types.
    virtual boost::filesystem::path GetBaseTempFolder(AccountType type) const = 0;

    // Fills the four tables for User, Automatic and Machine, in that order.
    void Initialize();

protected:
    ApplicationDataFolderManager();

private:
    using FolderTable = std::array<boost::filesystem::path, 3>;

    static std::size_t Index(AccountType type);

    FolderTable dataFolders_;
    FolderTable cacheFolders_;
    FolderTable logFolders_;
    FolderTable tempFolders_;
};

}} // namespace Torvex::Framework
