/*
 * Keeps one base folder per kind and account type in four tables and turns them into concrete
 * folders on request. A platform class answers the virtual base-folder methods; Initialize stores
 * those answers, and the four accessors pick a table entry and pass it to GetFolder, which joins
 * the sub-folder and creates it unless told not to. Initialize has to finish before the accessors
 * are used.
 */
#include "Framework/ApplicationDataFolderManager.h"

#include "Core/FilesystemException.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

namespace Torvex { namespace Framework {

ApplicationDataFolderManager::ApplicationDataFolderManager() = default;

ApplicationDataFolderManager::~ApplicationDataFolderManager() = default;

// Calls pure virtual methods, so it needs a fully constructed platform object and cannot move into
// this class's constructor.
void ApplicationDataFolderManager::Initialize()
{
    for (AccountType type : {User, Automatic, Machine})
    {
        const std::size_t index = Index(type);
        dataFolders_[index] = GetBaseDataFolder(type);
        cacheFolders_[index] = GetBaseCacheFolder(type);
        logFolders_[index] = GetBaseLogFolder(type);
        tempFolders_[index] = GetBaseTempFolder(type);
    }
}

boost::filesystem::path ApplicationDataFolderManager::GetFolder(const boost::filesystem::path& base,
                                                                const boost::filesystem::path& sub,
                                                                bool skipCreation) const
{
    const boost::filesystem::path folder = base / sub;
    if (!skipCreation)
    {
        // With an error_code argument the Boost call reports a failed creation instead of
        // throwing, so the exception below can carry the joined path as well.
        boost::system::error_code error;
        boost::filesystem::create_directories(folder, error);
        if (error)
        {
            throw Core::FilesystemException(TORVEX_THROW_LOCATION) << Core::TagErrorCode(error) << Core::TagErrorPath(folder);
        }
    }
    return folder;
}

boost::filesystem::path ApplicationDataFolderManager::GetDataFolder(const boost::filesystem::path& sub,
                                                                    AccountType type, bool skipCreation) const
{
    // On Linux, Machine with sub "Plugins" gives /var/lib/Torvex/Data/Plugins. Before Initialize
    // the entry is an empty path, and the result would be just "Plugins".
    return GetFolder(dataFolders_[Index(type)], sub, skipCreation);
}

boost::filesystem::path ApplicationDataFolderManager::GetCacheFolder(const boost::filesystem::path& sub,
                                                                     AccountType type, bool skipCreation) const
{
    return GetFolder(cacheFolders_[Index(type)], sub, skipCreation);
}

boost::filesystem::path ApplicationDataFolderManager::GetLogFolder(const boost::filesystem::path& sub,
                                                                   AccountType type, bool skipCreation) const
{
    return GetFolder(logFolders_[Index(type)], sub, skipCreation);
}

boost::filesystem::path ApplicationDataFolderManager::GetTempFolder(const boost::filesystem::path& sub,
                                                                    AccountType type, bool skipCreation) const
{
    return GetFolder(tempFolders_[Index(type)], sub, skipCreation);
}

// Keeps the table accesses within 0 to 2, whatever value the caller passes.
std::size_t ApplicationDataFolderManager::Index(AccountType type)
{
    // Out-of-range values from casts fall back to the safest choice, the user's own folders.
    switch (type)
    {
    case Automatic:
        return 1;
    case Machine:
        return 2;
    case User:
    default:
        return 0;
    }
}

}} // namespace Torvex::Framework
