/*
 * Runs the quorvel-store program as a child process on a temporary registry folder, machine key
 * and configuration file, then checks its exit code, its messages and the files it leaves. After a
 * successful run the settings are read back in this process through TlsCertificateManager, which
 * proves that the stored path and protected password really open the certificate. Both processes
 * find the same store and key through environment variables, but the configuration path goes to
 * the child alone, so a test can give the two sides different entropy. The refusal tests compare
 * the store byte for byte with what was there before, or check that no machine key was made.
 */
#include "Registry/RegistryAccess.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryValue.h"
#include "Support/BuildFile.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Crypto/IX509Certificate.h"
#include "Vorn/TlsCertificateManager.h"
#include "Vorn/VornTlsCertificatePasswordEntropy.h"
#include "Vorn/VornTlsCertificateRegistryValues.h"
#include "VornPfxFixtures.h"
#include "VornTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>

using namespace Torvex::Vorn;
using namespace VornTest;
using namespace Torvex::Test;

namespace {

// NUVToolVer, a setting that the program replaces, stands last on purpose: the text before it can
// then be compared as one unchanged prefix, including the comment line and the unrelated value
// under the same key.
const std::string OtherSettings = "Windows Registry Editor Version 5.00\r\n"
                                  "\r\n"
                                  "; other products\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                                  "\"Kept\"=\"yes\"\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n"
                                  "\"Unrelated\"=dword:00000001\r\n"
                                  "\"NUVToolVer\"=\"1\"\r\n";

// The store, the machine key and the settings file of one test, for the child and for this process.
class QuorvelStoreTest : public ::testing::Test
{
protected:
    // The variables set here let ReadBack() use the child's store and key. TORVEX_CONFIG is not
    // set for this process, so entropy from config_ reaches ReadBack() only if a test also makes a
    // ScopedSetting. The paths are built from folder_, which therefore has to stay declared before
    // them.
    QuorvelStoreTest()
        : store_(folder_.Path() / "registry"), keyFile_(folder_.Path() / "etc" / "machine.key"),
          config_(folder_.Path() / "torvex.conf")
    {
        RegistryTest::LogCapture::Instance();
        environment_.Set("TORVEX_REGISTRY_DIR", store_.string());
        environment_.Set("TORVEX_MACHINE_KEY", keyFile_.string());
    }

    // Runs the program with `input` as its standard input. The paths are read from the members at
    // each call, so a test can point keyFile_ elsewhere for one run.
    ChildResult Store(const std::vector<std::string>& arguments, const std::string& input)
    {
        ChildOptions options;
        options.environment = {{"TORVEX_REGISTRY_DIR", store_.string()},
                               {"TORVEX_MACHINE_KEY", keyFile_.string()},
                               {"TORVEX_CONFIG", config_.string()},
                               {"XDG_DATA_HOME", (folder_.Path() / "data").string()}};
        options.input = input;
        return RunChild(BuildFile(QUORVEL_STORE_PROGRAM), arguments, options);
    }

    boost::filesystem::path HiveFile() const { return store_ / "HKEY_LOCAL_MACHINE.reg"; }

    void WriteStore(const std::string& bytes) const
    {
        boost::filesystem::create_directories(store_);
        // Binary mode keeps the CRLF line ends as given, and the temporary stream is closed at the
        // end of the statement, so the bytes are in the file before a child reads it.
        std::ofstream(HiveFile().string(), std::ios::binary) << bytes;
    }

    // What /validate-existing does with the stored settings.
    static std::string ReadBack()
    {
        // The real registry reader and file loader are used here, so the result depends on the
        // store, the key and the certificate file together. "opened" also requires the common name
        // vorn.test; opening some other certificate is not enough.
        VornTlsCertificateRegistryValues values;
        VornTlsCertificateFileLoader loader;
        return Outcome([&] {
            const auto container = TlsCertificateManager::GetTlsCertificate(&values, &loader);
            return container && container->GetCertificate() && container->GetCertificate()->GetSubjectCommonName() == L"vorn.test";
        });
    }

    TestFolder folder_;
    ScopedEnvironment environment_;
    boost::filesystem::path store_;
    boost::filesystem::path keyFile_;
    boost::filesystem::path config_;
};

mode_t Mode(const boost::filesystem::path& file)
{
    // The empty braces zero the structure, so a failed stat() gives mode 0 after the reported
    // failure instead of an indeterminate value.
    struct stat status
    {
    };
    EXPECT_EQ(0, ::stat(file.c_str(), &status));
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so a regular file with st_mode 0100600 gives 0600.
    return status.st_mode & 07777;
}

} // namespace

// Stores two certificates one after the other. The first run starts from a store with foreign
// content and no machine key, the second from the settings and the key that the first one left.
TEST_F(QuorvelStoreTest, StoredSettingsOpenTheCertificateAndKeepTheRestOfTheStore)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    WriteStore(OtherSettings);

    ChildResult result = Store({pfx.Secret().string()}, "secret\n");
    ASSERT_EQ(0, result.exitCode) << result.errors;
    EXPECT_NE(std::string::npos, result.output.find("Created the machine key " + keyFile_.string())) << result.output;
    EXPECT_EQ(0600u, Mode(keyFile_));
    EXPECT_EQ(32u, boost::filesystem::file_size(keyFile_));
    // The password is stored only as a protected blob ("TVDP" in Base64 is "VFZEUA").
    EXPECT_EQ(std::string::npos, ReadFile(HiveFile()).find("\"secret\""));
    EXPECT_NE(std::string::npos, ReadFile(HiveFile()).find("\"NUVCertPass\"=\"VFZEUA"));
    EXPECT_EQ("opened", ReadBack());

    // Reading the foreign value through the registry classes shows that the rewritten file still
    // parses, which the text comparison below does not show by itself.
    const auto other = Torvex::Registry::RegistryKey::OpenExisting(Torvex::Registry::Hive::LocalMachine,
                                                                   L"Software\\Other", Torvex::Registry::RegistryAccess::GenericRead);
    EXPECT_EQ(L"yes", other->GetExistingValue(L"Kept")->GetString());
    const std::string stored = ReadFile(HiveFile());
    // Position 0 means that the file still starts with the old text, byte for byte, up to the old
    // NUVToolVer line. That line must be gone, since its value changes from "1" to "2".
    EXPECT_EQ(0u, stored.find(OtherSettings.substr(0, OtherSettings.find("\"NUVToolVer\"")))) << stored;
    EXPECT_EQ(std::string::npos, stored.find("\"NUVToolVer\"=\"1\""));

    // A second certificate replaces the settings; the key stays.
    const std::string key = ReadFile(keyFile_);
    // This line ends in CRLF where the first one ended in LF. The certificate opens only if the
    // carriage return is not taken as part of the password.
    result = Store({pfx.Short().string()}, "ab\r\n");
    ASSERT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(std::string::npos, result.output.find("Created the machine key"));
    EXPECT_EQ(key, ReadFile(keyFile_));
    EXPECT_EQ("opened", ReadBack());
    std::wstring file;
    std::wstring password;
    std::wstring version;
    VornTlsCertificateRegistryValues().ReadValues(file, password, version);
    // Narrowing character by character gives back the path only while it is plain ASCII.
    EXPECT_EQ(pfx.Short().string(), std::string(file.begin(), file.end()));
    EXPECT_EQ(L"2", version);
}

// Shows that the stored path does not depend on the folder in which the program was started: the
// child runs in the certificate's folder, and the settings are read back from another one.
TEST_F(QuorvelStoreTest, RelativePathIsStoredAbsoluteAndEmptyPasswordWorks)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    const boost::filesystem::path current = boost::filesystem::current_path();
    // The child is given a bare file name, so it has to start in the folder that holds the file.
    boost::filesystem::current_path(pfx.EmptyPassword().parent_path());
    // An empty line is an empty password. No line at all is refused, as the "no password" case of
    // RefusalsLeaveTheStoreAlone shows.
    const ChildResult result = Store({pfx.EmptyPassword().filename().string()}, "\n");
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // later tests in the wrong folder. ReadBack() also has to run from here, or a relative stored
    // path could still be found.
    boost::filesystem::current_path(current);
    ASSERT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ("opened", ReadBack());
}

TEST_F(QuorvelStoreTest, ChildAndReaderShareTheEntropySetting)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    std::ofstream(config_.string()) << VornTlsCertificatePasswordEntropy::SettingKey << "=Site entropy14\n";
    const ChildResult result = Store({pfx.Secret().string()}, "secret\n");
    ASSERT_EQ(0, result.exitCode) << result.errors;
    // The child protected the password with the entropy from the file, but this process still uses
    // the default, so the blob must not open. Once the same 14 characters are set here it does,
    // which shows that the entropy really came from the file.
    EXPECT_EQ("cryptographic generic:22", ReadBack());
    const ScopedSetting setting(VornTlsCertificatePasswordEntropy::SettingKey, L"Site entropy14");
    EXPECT_EQ("opened", ReadBack());
}

// A configuration that others could have written is ignored with a warning: the password is
// protected with the built-in entropy, not with theirs.
TEST_F(QuorvelStoreTest, AConfigurationOthersCanWriteIsIgnoredWithAWarning)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    std::ofstream(config_.string()) << VornTlsCertificatePasswordEntropy::SettingKey << "=Site entropy14\n";
    ASSERT_EQ(0, ::chmod(config_.c_str(), 0666));
    const ChildResult result = Store({pfx.Secret().string()}, "secret\n");
    ASSERT_EQ(0, result.exitCode) << result.errors;
    // Comparing the whole text also proves that the warning is the only thing written to standard
    // error in a successful run.
    EXPECT_EQ("quorvel-store: warning: the configuration file " + config_.string() +
                  " is ignored: it is writable by group or others (mode 0666); allow writing only to its owner "
                  "(mode 0644)\n",
              result.errors);
    // No setting is made in this process, so the default entropy applies here. The blob opens only
    // if the child left the entropy from the file unused.
    EXPECT_EQ("opened", ReadBack());
}

// Each case starts the program with one thing wrong and expects exit code 1 for a failed operation
// or 2 for wrong usage, a message that begins with the program's name, and an unchanged store.
TEST_F(QuorvelStoreTest, RefusalsLeaveTheStoreAlone)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    WriteStore(OtherSettings);
    const TestFolder unsafe;
    // The key has 32 bytes, the size of one that the program makes itself, so that its mode 0644
    // is the reason for the refusal and not its length.
    const boost::filesystem::path unsafeKey = unsafe.WriteFile("machine.key", std::string(32, 'k'));
    ::chmod(unsafeKey.c_str(), 0644);

    // An empty `key` keeps the fixture's key path. The input with the zero byte needs its explicit
    // length: "secret", the zero, "x" and the line end make 9 bytes, while a plain literal would
    // stop after "secret".
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string key;
        int exitCode;
        const char* message;
    } cases[] = {
        {"wrong password", {pfx.Secret().string()}, "wrong\n", "", 1, "wrong password, or the file is damaged (integrity check failed); nothing was stored"},
        {"no password", {pfx.Secret().string()}, "", "", 1, "no password on standard input"},
        {"missing certificate", {(folder_.Path() / "missing.pfx").string()}, "secret\n", "", 1, "No such file or directory"},
        {"zero byte in the password", {pfx.Secret().string()}, std::string("secret\0x\n", 9), "", 1,
         "the password line holds a zero byte"},
        // Stored as Unicode text such a path would name another file.
        {"path not UTF-8", {(folder_.Path() / "caf\xe9.pfx").string()}, "secret\n", "", 1, "is not UTF-8 text"},
        {"unsafe machine key", {pfx.Secret().string()}, "secret\n", unsafeKey.string(), 1,
         "is readable or writable by group or others (mode 0644)"},
        {"no arguments", {}, "", "", 2, "quorvel-store: no certificate file given\nUsage: quorvel-store CERTIFICATE_FILE"},
        {"password on the command line", {pfx.Secret().string(), "secret"}, "", "", 2,
         "quorvel-store: give exactly one certificate file\nUsage:"},
        {"unknown option", {"--password=secret"}, "", "", 2, "quorvel-store: unknown option (see --help)\nUsage:"},
    };
    for (const auto& refusal : cases)
    {
        SCOPED_TRACE(refusal.name);
        if (!refusal.key.empty())
        {
            keyFile_ = refusal.key;
        }
        const ChildResult result = Store(refusal.arguments, refusal.input);
        // Put back before the checks, so the next case starts from the usual key path again.
        keyFile_ = folder_.Path() / "etc" / "machine.key";
        EXPECT_EQ(refusal.exitCode, result.exitCode);
        EXPECT_NE(std::string::npos, result.errors.find(refusal.message)) << result.errors;
        // The reason comes first, and never holds a password.
        EXPECT_EQ(0u, result.errors.find("quorvel-store: ")) << result.errors;
        std::string errors = result.errors;
        // The certificate's own name, secret.pfx, may appear in a message and contains the
        // password. Its 10 characters are cut out wherever they occur, so that a "secret" still
        // found below must come from a password or an argument.
        for (std::string::size_type at; (at = errors.find("secret.pfx")) != std::string::npos;)
        {
            errors.erase(at, 10);
        }
        EXPECT_EQ(std::string::npos, errors.find("secret")) << result.errors;
        EXPECT_EQ(OtherSettings, ReadFile(HiveFile()));
    }
}

// Password bytes outside ASCII are stored as given and opened as "quorvel /validate" reads a
// password line: UTF-8 as text, other bytes (Latin-1) as they are.
TEST_F(QuorvelStoreTest, PasswordsOutsideAsciiAreStoredAsGiven)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    // The first password is Latin-1 and not valid UTF-8, the second is valid UTF-8. The second
    // round runs on the store and key left by the first, so it also replaces existing settings.
    for (const std::string password : {"caf\xe9-cr\xe8me", "caf\xc3\xa9"})
    {
        SCOPED_TRACE(password);
        const boost::filesystem::path file = pfx.Make("outside-ascii.pfx", password);
        const ChildResult result = Store({file.string()}, password + "\n");
        ASSERT_EQ(0, result.exitCode) << result.errors;
        EXPECT_EQ("opened", ReadBack());
    }
}

// The password is checked first: a refused one leaves no machine key behind.
TEST_F(QuorvelStoreTest, AWrongPasswordMakesNoMachineKey)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    const ChildResult result = Store({pfx.Secret().string()}, "wrong\n");
    EXPECT_EQ(1, result.exitCode);
    EXPECT_NE(std::string::npos, result.errors.find("wrong password, or the file is damaged (integrity check failed); nothing was stored")) << result.errors;
    EXPECT_FALSE(boost::filesystem::exists(keyFile_));
    // A run that made a key would announce it on standard output, so the output has to be empty
    // too.
    EXPECT_EQ("", result.output);
}

TEST_F(QuorvelStoreTest, HelpGoesToStandardOutput)
{
    // Asking for help is a success: exit code 0 and nothing on standard error. Wrong usage, in
    // contrast, exits with 2 and prints its usage text there.
    for (const std::string option : {"--help", "-help", "-h"})
    {
        SCOPED_TRACE(option);
        const ChildResult result = Store({option}, "");
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ("", result.errors);
        EXPECT_EQ(0u, result.output.find("Usage: quorvel-store CERTIFICATE_FILE"));
        for (const char* named : {"--help", "Exit codes:", "  0 ", "  1 ", "  2 ", "TORVEX_REGISTRY_DIR",
                                  "TORVEX_MACHINE_KEY", "TORVEX_CONFIG", "HKEY_LOCAL_MACHINE.reg", "Example:"})
        {
            EXPECT_NE(std::string::npos, result.output.find(named)) << named;
        }
    }
}

// The certificate and password are valid here, so the store is the only obstacle. The program has
// to notice it before it makes a machine key, or a failed run would leave a key without settings.
TEST_F(QuorvelStoreTest, AStoreThatCannotTakeTheSettingsIsNamedBeforeAnythingIsMade)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    const struct
    {
        const char* name;
        std::string hive;  // empty: a file in place of the store's folder
        const char* message;
    } cases[] = {
        {"a file in place of the folder", "", "is not a folder"},
        {"a damaged store", "Windows Registry Editor Version 5.00\r\n\r\njunk\r\n", "at line 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, be it a plain file or a folder; WriteStore() could
        // not create the folder while a file of that name exists.
        boost::filesystem::remove_all(store_);
        if (c.hive.empty())
        {
            WriteFile(store_, "not a folder");
        }
        else
        {
            WriteStore(c.hive);
        }
        const ChildResult result = Store({pfx.Secret().string()}, "secret\n");
        EXPECT_EQ(1, result.exitCode);
        EXPECT_NE(std::string::npos, result.errors.find(c.message)) << result.errors;
        // The hive file lies inside the store folder, so this search matches whether the message
        // names the folder or the file.
        EXPECT_NE(std::string::npos, result.errors.find(store_.string())) << result.errors;
        EXPECT_FALSE(boost::filesystem::exists(keyFile_));
        // What was in the way must survive unchanged: the plain file in the first case, the
        // damaged hive in the second.
        EXPECT_EQ(c.hive.empty() ? std::string("not a folder") : c.hive,
                  ReadFile(c.hive.empty() ? store_ : HiveFile()));
    }
}
