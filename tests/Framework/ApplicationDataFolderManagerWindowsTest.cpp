/*
 * Checks the Windows folder manager's choice of folders, its reading of the process's facts and
 * its creation of a log folder. The choice is tested on made-up facts and touches no disk. The
 * real facts are compared with what SHGetKnownFolderPath answers for the same places. Creation
 * runs below a test folder that takes the place of the user's root, so the real profile is left
 * alone.
 */
#include "Support/TestFolder.h"
#include "Core/FilesystemException.h"
#include "Framework/ApplicationDataFolderManagerWindows.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <memory>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

using namespace Torvex::Core;
using namespace Torvex::Framework;
using namespace Torvex::Test;
namespace fs = boost::filesystem;

namespace {

using Facts = ApplicationDataFolderManagerWindows::ProcessFacts;

// The user name holds a non-ASCII letter, so a narrowing conversion anywhere on the way would show
// in the paths. The temporary directory ends in a backslash, as the system's GetTempPath returns
// it, and the expected folders must still have a single separator there.
Facts MakeFacts(bool isAdministrator)
{
    Facts facts;
    facts.userName = L"J\u00F6rg";
    facts.isAdministrator = isAdministrator;
    facts.userRoot = L"C:\\Users\\J\u00F6rg\\AppData\\Local";
    facts.machineRoot = L"C:\\ProgramData";
    facts.tempDirectory = L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Temp\\";
    return facts;
}

// One row of the table: the rights and account type that go in, and the log and temporary folders
// that must come out.
struct FolderCase
{
    const char* name;
    bool isAdministrator;
    ApplicationDataFolderManager::AccountType type;
    const wchar_t* log;
    const wchar_t* temp;
};

fs::path KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    // The shell asks the caller to free the returned string even after a failure, and
    // CoTaskMemFree accepts null.
    if (FAILED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
    {
        ::CoTaskMemFree(path);
        return fs::path();
    }
    // The path copies the text, so the shell's string can be freed before returning.
    const fs::path result(path);
    ::CoTaskMemFree(path);
    return result;
}

} // namespace

// Machine-wide for Machine, and for Automatic with administrator rights; the temporary folder
// carries "_" and the user name exactly when the folders are per-user.
TEST(ApplicationDataFolderManagerWindowsTest, AccountTypeChoosesTheRootAndTheTempSuffix)
{
    using Manager = ApplicationDataFolderManager;
    // The rights matter for Automatic alone: an administrator asking for User still gets the
    // profile folder, and Machine gets ProgramData without any rights. Even the machine-wide
    // temporary folder stays below the given temporary directory and just loses the suffix.
    const FolderCase cases[] = {
        {"user", false, Manager::User, L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Torvex\\Log",
         L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Temp\\Torvex_J\u00F6rg"},
        {"user, administrator", true, Manager::User, L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Torvex\\Log",
         L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Temp\\Torvex_J\u00F6rg"},
        {"automatic, not elevated", false, Manager::Automatic, L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Torvex\\Log",
         L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Temp\\Torvex_J\u00F6rg"},
        {"automatic, elevated", true, Manager::Automatic, L"C:\\ProgramData\\Torvex\\Log",
         L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Temp\\Torvex"},
        {"machine", false, Manager::Machine, L"C:\\ProgramData\\Torvex\\Log",
         L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Temp\\Torvex"},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Initialize is not called, because the base folders follow from the facts alone.
        const ApplicationDataFolderManagerWindows manager(MakeFacts(c.isAdministrator));
        EXPECT_EQ(fs::path(c.log), manager.GetBaseLogFolder(c.type));
        // Data and Cache lie beside Log, so their expected paths are built from its parent.
        EXPECT_EQ(fs::path(c.log).parent_path() / L"Data", manager.GetBaseDataFolder(c.type));
        EXPECT_EQ(fs::path(c.log).parent_path() / L"Cache", manager.GetBaseCacheFolder(c.type));
        EXPECT_EQ(fs::path(c.temp), manager.GetBaseTempFolder(c.type));
    }
}

// The process's facts come from the special folders, which another system interface names too.
TEST(ApplicationDataFolderManagerWindowsTest, ProcessFactsAreTheSpecialFolders)
{
    const Facts facts = ApplicationDataFolderManagerWindows::ReadProcessFacts();
    // KnownFolder returns an empty path on failure, which cannot match a root that was really
    // found.
    EXPECT_EQ(KnownFolder(FOLDERID_LocalAppData), facts.userRoot);
    EXPECT_EQ(KnownFolder(FOLDERID_ProgramData), facts.machineRoot);
    EXPECT_FALSE(facts.userName.empty());
    EXPECT_TRUE(fs::is_directory(facts.tempDirectory));
    // Asks through the older CSIDL number, which must name the same folder as the known-folder id
    // used above.
    EXPECT_EQ(facts.userRoot, ApplicationDataFolderManagerWindows::GetSpecialFolder(CSIDL_LOCAL_APPDATA));
}

// The log folder with the program's name is created with every missing parent; asking again is
// no error; a file in the way is a FilesystemException with the path.
TEST(ApplicationDataFolderManagerWindowsTest, LogFolderIsCreatedBelowTheRoot)
{
    const TestFolder folder;
    Facts facts = MakeFacts(false);
    // Replaces the invented profile path before the manager is constructed, so what is created
    // lands in the test folder.
    facts.userRoot = folder.Path() / L"Local";
    ApplicationDataFolderManagerWindows manager(facts);
    manager.Initialize();

    const fs::path expected = folder.Path() / L"Local" / L"Torvex" / L"Log" / L"quorvel.exe";
    EXPECT_EQ(expected, manager.GetLogFolder(L"quorvel.exe", ApplicationDataFolderManager::User, false));
    EXPECT_TRUE(fs::is_directory(expected));
    // The folder exists by now, and the same call must succeed and give the same path.
    EXPECT_EQ(expected, manager.GetLogFolder(L"quorvel.exe", ApplicationDataFolderManager::User, false));

    // The file takes the very name requested next, so creation fails at the last part of the path.
    folder.WriteFile(fs::path(L"Local") / L"Torvex" / L"Log" / L"blocked", "a file");
    EXPECT_THROW(manager.GetLogFolder(L"blocked", ApplicationDataFolderManager::User, false), FilesystemException);
}
