/*
 * Checks which folders the POSIX folder manager chooses, that it creates them on request, and
 * which errors it reports when it cannot. Most tests feed it hand-made process facts, so the
 * outcome does not depend on the machine or account running them. Others go through the real
 * environment and account, partly in a child process, because the administrator is not stopped by
 * folder permissions and gets different folders under Automatic. A manager is constructed from
 * facts and then initialized before folders are asked for. The last argument of the folder getters
 * decides whether the path is just computed (true) or the folder is also created (false).
 */
#include "Framework/ApplicationDataFolderManagerPosix.h"

#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/FilesystemException.h"
#include "Framework/FrameworkChildProcess.h"
#include "Core/RuntimeException.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Torvex::Core;
using namespace Torvex::Framework;
using namespace Torvex::Test;
using boost::filesystem::path;
using Manager = ApplicationDataFolderManager;
using Facts = ApplicationDataFolderManagerPosix::ProcessFacts;

namespace {

// The user name is fixed to "alice", which is where the "Torvex_alice" in the expected temporary
// folders comes from. An unset optional stands for a missing variable, as opposed to one set to an
// empty string.
Facts MakeFacts(boost::optional<std::string> xdg, boost::optional<std::string> home, std::string accountHome,
                boost::optional<std::string> temp, bool administrator)
{
    Facts facts;
    facts.xdgDataHome = std::move(xdg);
    facts.home = std::move(home);
    facts.accountHome = std::move(accountHome);
    facts.tempDirectory = std::move(temp);
    facts.userName = "alice";
    facts.isAdministrator = administrator;
    return facts;
}

// Initialize can throw, so tests that expect it to fail construct the manager themselves.
std::unique_ptr<ApplicationDataFolderManagerPosix> MakeManager(const Facts& facts)
{
    auto manager = std::make_unique<ApplicationDataFolderManagerPosix>(facts);
    manager->Initialize();
    return manager;
}

// Returns 0 when the exception carries no error code, a value that none of the expected errno
// constants has.
int ErrorValue(const boost::exception& error)
{
    const boost::system::error_code* code = boost::get_error_info<TagErrorCode>(error);
    return code != nullptr ? code->value() : 0;
}

// An exception without a path gives an empty path, so the comparison fails instead of a null
// pointer being followed.
path ErrorPath(const boost::exception& error)
{
    const path* found = boost::get_error_info<TagErrorPath>(error);
    return found != nullptr ? *found : path();
}

} // namespace

TEST(ApplicationDataFolderManagerTest, BaseFoldersFollowAccountTypeAndEnvironment)
{
    struct Case
    {
        const char* name;
        Facts facts;
        Manager::AccountType type;
        std::string log;
        std::string temp;
    };
    const boost::none_t unset = boost::none;
    // Two choices are covered: the root and the temporary suffix. In "relative xdg ignored" the
    // value "data" is no absolute path, so HOME is used and gives /home/a/.local/share/Torvex/Log,
    // while the empty temporary directory falls back to /tmp. The suffix follows the folders
    // chosen, not the rights: the administrator gets /tmp/Torvex under Automatic but
    // /tmp/Torvex_alice under User.
    const std::vector<Case> cases = {
        {"user", MakeFacts(std::string("/x/data"), std::string("/home/a"), "/acct", std::string("/scratch"), false),
         Manager::User, "/x/data/Torvex/Log", "/scratch/Torvex_alice"},
        {"automatic user", MakeFacts(std::string("/x/data"), std::string("/home/a"), "/acct", std::string("/scratch"), false),
         Manager::Automatic, "/x/data/Torvex/Log", "/scratch/Torvex_alice"},
        {"machine", MakeFacts(std::string("/x/data"), std::string("/home/a"), "/acct", std::string("/scratch"), false),
         Manager::Machine, "/var/lib/Torvex/Log", "/scratch/Torvex"},
        {"automatic administrator", MakeFacts(unset, std::string("/root"), "/root", unset, true),
         Manager::Automatic, "/var/lib/Torvex/Log", "/tmp/Torvex"},
        {"user administrator", MakeFacts(unset, std::string("/root"), "/root", unset, true),
         Manager::User, "/root/.local/share/Torvex/Log", "/tmp/Torvex_alice"},
        {"machine administrator", MakeFacts(unset, std::string("/root"), "/root", unset, true),
         Manager::Machine, "/var/lib/Torvex/Log", "/tmp/Torvex"},
        {"relative xdg ignored", MakeFacts(std::string("data"), std::string("/home/a"), "/acct", std::string(""), false),
         Manager::User, "/home/a/.local/share/Torvex/Log", "/tmp/Torvex_alice"},
        {"empty xdg ignored", MakeFacts(std::string(""), std::string("/home/a/"), "/acct", std::string("/scratch/"), false),
         Manager::User, "/home/a/.local/share/Torvex/Log", "/scratch/Torvex_alice"},
        {"account home without HOME", MakeFacts(unset, unset, "/acct", unset, false),
         Manager::Automatic, "/acct/.local/share/Torvex/Log", "/tmp/Torvex_alice"},
        {"account home for relative HOME", MakeFacts(unset, std::string("."), "/acct", unset, false),
         Manager::User, "/acct/.local/share/Torvex/Log", "/tmp/Torvex_alice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto manager = MakeManager(c.facts);
        // With true nothing is created, so paths such as /var/lib/Torvex can be checked without
        // rights to them.
        EXPECT_EQ(path(c.log) / "quorvel", manager->GetLogFolder("quorvel", c.type, true));
        EXPECT_EQ(path(c.temp) / "quorvel", manager->GetTempFolder("quorvel", c.type, true));
        // Log, Data and Cache are siblings: /x/data/Torvex/Log leads to
        // /x/data/Torvex/Data/quorvel and /x/data/Torvex/Cache/quorvel.
        const path root = path(c.log).parent_path();
        EXPECT_EQ(root / "Data" / "quorvel", manager->GetDataFolder("quorvel", c.type, true));
        EXPECT_EQ(root / "Cache" / "quorvel", manager->GetCacheFolder("quorvel", c.type, true));
    }
}

TEST(ApplicationDataFolderManagerTest, LogFolderIsCreatedFromNothingAndFoundAgain)
{
    TestFolder folder;
    // Neither "fresh" nor "share" exists yet, so creation has to make the missing parents as well.
    const path data = folder.Path() / "fresh" / "share";
    const auto manager =
        MakeManager(MakeFacts(data.string(), boost::none, "", folder.Path().string(), false));

    const path expected = data / "Torvex" / "Log" / "quorvel";
    EXPECT_EQ(expected, manager->GetLogFolder("quorvel", Manager::User, true));
    // The call above must leave no trace, not even the topmost missing parent.
    EXPECT_FALSE(boost::filesystem::exists(data));

    EXPECT_EQ(expected, manager->GetLogFolder("quorvel", Manager::User, false));
    EXPECT_TRUE(boost::filesystem::is_directory(expected));
    // A file put into the folder shows below that a second request keeps the contents and does not
    // make the folder anew.
    folder.WriteFile("fresh/share/Torvex/Log/quorvel/kept.log", "entry");

    EXPECT_EQ(expected, manager->GetLogFolder("quorvel", Manager::User, false));
    EXPECT_TRUE(boost::filesystem::exists(expected / "kept.log"));

    const path temp = manager->GetTempFolder("work", Manager::User, false);
    EXPECT_EQ(folder.Path() / "Torvex_alice" / "work", temp);
    EXPECT_TRUE(boost::filesystem::is_directory(temp));
}

TEST(ApplicationDataFolderManagerTest, BlockedFolderThrowsWithCodeAndPath)
{
    struct Case
    {
        const char* name;
        std::string blockingFile;  // a file where a folder should be, relative to the test folder
        int error;
    };
    // The error tells where the file stands: as a parent of the requested folder it gives ENOTDIR,
    // in the place of the folder itself EEXIST.
    const std::vector<Case> cases = {
        {"home is a file", "home", ENOTDIR},
        {"vendor folder is a file", "home/.local/share/Torvex", ENOTDIR},
        {"requested folder is a file", "home/.local/share/Torvex/Log/quorvel", EEXIST},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        // For "home" the parent is the test folder itself, which is already there; the other cases
        // need their parents made first.
        boost::filesystem::create_directories((folder.Path() / c.blockingFile).parent_path());
        folder.WriteFile(c.blockingFile, "");
        const path home = folder.Path() / "home";
        const auto manager =
            MakeManager(MakeFacts(boost::none, home.string(), "", boost::none, false));
        try
        {
            manager->GetLogFolder("quorvel", Manager::User, false);
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const FilesystemException& error)
        {
            EXPECT_EQ(c.error, ErrorValue(error));
            // The path reported is the whole folder asked for, not the parent that blocked it.
            EXPECT_EQ(home / ".local" / "share" / "Torvex" / "Log" / "quorvel", ErrorPath(error));
        }
    }
}

TEST(ApplicationDataFolderManagerTest, NoHomeFolderFailsCreation)
{
    // No source for a home is left: the data variable is unset, HOME is empty and so is the
    // account's folder. Construction stays outside the try block, so the exception has to come
    // from Initialize.
    ApplicationDataFolderManagerPosix manager(MakeFacts(boost::none, std::string(""), "", boost::none, false));
    try
    {
        manager.Initialize();
        FAIL() << "no exception";
    }
    catch (const RuntimeException& error)
    {
        EXPECT_EQ(ENOENT, ErrorValue(error));
    }
}

TEST(ApplicationDataFolderManagerTest, TemporaryDirectoryMustBeShorterThanPathMax)
{
    struct Case
    {
        std::size_t length;
        bool accepted;
    };
    // PATH_MAX counts the terminating zero, so the longest usable path has PATH_MAX - 1
    // characters. Where it is 4096, as on Linux, 4095 passes while 4096 and 16384 are refused.
    for (const Case& c : {Case{PATH_MAX - 1, true}, Case{PATH_MAX, false}, Case{PATH_MAX * 4, false}})
    {
        SCOPED_TRACE(c.length);
        // The slash is one of the counted characters, hence length - 1 letters after it.
        const std::string temp = "/" + std::string(c.length - 1, 't');
        ApplicationDataFolderManagerPosix manager(MakeFacts(std::string("/data"), boost::none, "", temp, false));
        if (c.accepted)
        {
            manager.Initialize();
            // Just the directory itself is held to the limit: the result, 13 characters longer, is
            // still returned. It has to be a computed path, as the system would refuse to create
            // one of that length.
            EXPECT_EQ(path(temp) / "Torvex_alice", manager.GetTempFolder("", Manager::User, true));
            continue;
        }
        try
        {
            manager.Initialize();
            ADD_FAILURE() << "no exception";
        }
        catch (const RuntimeException& error)
        {
            EXPECT_EQ(ENAMETOOLONG, ErrorValue(error));
            EXPECT_EQ(path(temp), ErrorPath(error));
        }
    }
}

TEST(ApplicationDataFolderManagerTest, ProcessFactsComeFromEnvironmentAndAccount)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", std::string("/xdg/data"));
    // A variable that is not set has to arrive as an unset optional, which is checked below.
    environment.Set("TMPDIR", boost::none);
    environment.Set("HOME", std::string("/some/home"));
    const Facts facts = ApplicationDataFolderManagerPosix::ReadProcessFacts();

    EXPECT_EQ(boost::optional<std::string>("/xdg/data"), facts.xdgDataHome);
    EXPECT_EQ(boost::optional<std::string>("/some/home"), facts.home);
    EXPECT_FALSE(facts.tempDirectory);
    EXPECT_EQ(geteuid() == 0, facts.isAdministrator);
    // getpwuid returns a record that later lookups may overwrite, so the expected values are
    // looked up after the facts have been read.
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(nullptr, account);
    EXPECT_EQ(account->pw_name, facts.userName);
    EXPECT_EQ(account->pw_dir, facts.accountHome);
}

// The whole creation path with the real process facts, as the account "nobody" when the
// tests run as root: Automatic must then pick the user's own folders.
TEST(ApplicationDataFolderManagerTest, AutomaticForNormalUserUsesOwnFolders)
{
    TestFolder folder;
    const path home = folder.Path() / "home";
    const path temp = folder.Path() / "temp";
    for (const path& owned : {home, temp})
    {
        boost::filesystem::create_directories(owned);
        // Run as root, the test has just made these folders as root's, and "nobody" could not
        // create anything in them without owning them.
        if (geteuid() == 0)
        {
            const passwd* nobody = getpwnam("nobody");
            ASSERT_NE(nullptr, nobody);
            ASSERT_EQ(0, chown(owned.c_str(), nobody->pw_uid, nobody->pw_gid));
        }
    }

    const std::string result = RunInChild(
        [&]() {
            // The variables are changed inside the child, so the test's own environment stays as
            // it was, and before Create, which works from the real environment.
            if (unsetenv("XDG_DATA_HOME") != 0 || setenv("HOME", home.c_str(), 1) != 0
                || setenv("TMPDIR", temp.c_str(), 1) != 0)
            {
                // A problem is handed back as text: it cannot equal the expected two lines, so the
                // comparison in the parent fails and shows it.
                return std::string("environment");
            }
            const std::unique_ptr<Manager> manager(ApplicationDataFolderManagerCreator::Create());
            return manager->GetLogFolder("quorvel", Manager::Automatic, false).string() + "\n"
                   + manager->GetTempFolder("", Manager::Automatic, false).string();
        },
        true);

    // The uid is taken out of the first record before getpwuid is called, which may reuse the same
    // storage; the name is then copied into a string.
    const std::string user = getpwuid(geteuid() == 0 ? getpwnam("nobody")->pw_uid : geteuid())->pw_name;
    const path log = home / ".local" / "share" / "Torvex" / "Log" / "quorvel";
    // Strings are compared here, not paths, so a trailing separator would count. Appending an
    // empty name on the expected side follows the same rule of the path library as the empty name
    // passed to GetTempFolder.
    EXPECT_EQ(log.string() + "\n" + (temp / ("Torvex_" + user) / "").string(), result);
    EXPECT_TRUE(boost::filesystem::is_directory(log));
}

TEST(ApplicationDataFolderManagerTest, AutomaticForAdministratorUsesMachineFolders)
{
    // Automatic chooses the machine folders just for an administrator, so any other account has
    // nothing to check here.
    if (geteuid() != 0)
    {
        GTEST_SKIP() << "needs the administrator (root)";
    }
    ScopedEnvironment environment;
    environment.Set("TMPDIR", std::string("/scratch"));
    const std::unique_ptr<Manager> manager(ApplicationDataFolderManagerCreator::Create());
    // Computed without creating, so the run leaves nothing under /var/lib.
    EXPECT_EQ(path("/var/lib/Torvex/Log/quorvel"), manager->GetLogFolder("quorvel", Manager::Automatic, true));
    EXPECT_EQ(path("/scratch/Torvex/x"), manager->GetTempFolder("x", Manager::Automatic, true));
}

TEST(ApplicationDataFolderManagerTest, UnwritableHomeThrowsForNormalUser)
{
    TestFolder folder;
    const path home = folder.Path() / "locked";
    boost::filesystem::create_directories(home);
    // Mode 0555 allows reading and entering but not writing, so even the owner cannot create
    // .local inside.
    ASSERT_EQ(0, chmod(home.c_str(), 0555));

    // Root ignores permission bits and would succeed, so the attempt is made in a child under a
    // normal account.
    const std::string result = RunInChild(
        [&]() {
            const auto manager =
                MakeManager(MakeFacts(boost::none, home.string(), "", boost::none, false));
            try
            {
                manager->GetLogFolder("quorvel", Manager::User, false);
            }
            catch (const FilesystemException& error)
            {
                return std::to_string(ErrorValue(error)) + " " + ErrorPath(error).string();
            }
            // Reached if no exception came; the text then differs from the expected error number
            // and path.
            return std::string("created");
        },
        true);
    EXPECT_EQ(std::to_string(EACCES) + " " + (home / ".local/share/Torvex/Log/quorvel").string(), result);
}

TEST(ApplicationDataFolderManagerTest, ServiceInstanceUsesTheProcessEnvironment)
{
    TestFolder folder;
    ScopedEnvironment environment;
    // Put in place before Instance is called, so the service finds the test folder instead of the
    // user's real one.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    const path log = Manager::Instance().GetLogFolder("quorvel", Manager::User, false);
    EXPECT_EQ(folder.Path() / "data" / "Torvex" / "Log" / "quorvel", log);
    EXPECT_TRUE(boost::filesystem::is_directory(log));
}
