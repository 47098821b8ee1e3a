/*
 * Checks how TlsCertificateManager turns the three stored settings (file, protected password and
 * version) into an opened certificate, and in which way it fails otherwise. The fixture makes
 * machine keys in a temporary folder and points the process at one of them; the tests protect
 * passwords with a chosen key and entropy and pass the result in through FixedValues. Outcome
 * reduces each call to a short word, and CountingLoader shows whether the call got as far as the
 * certificate file. Other tests look at the log, the exception's message, the entropy setting and
 * DecryptString on its own.
 */
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Crypto/IX509Certificate.h"
#include "Vorn/TlsCertificateManager.h"
#include "Vorn/VornTlsCertificatePasswordEntropy.h"
#include "VornPfxFixtures.h"
#include "VornTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Torvex::Vorn;
using namespace VornTest;

namespace {

const std::string DefaultEntropy = VornTlsCertificatePasswordEntropy::DefaultValue;

// Widens byte by byte, which is right only for ASCII paths; a multi-byte character would become
// several wide ones.
std::wstring Wide(const boost::filesystem::path& path)
{
    const std::string text = path.string();
    return std::wstring(text.begin(), text.end());
}

class TlsCertificateManagerTest : public ::testing::Test
{
protected:
    // Both keys lie in folder_, so it must be declared before them. Only key_ is made known to the
    // process, so whatever otherKey_ protects cannot be opened here.
    TlsCertificateManagerTest() : key_(folder_), otherKey_(folder_, 'o')
    {
        RegistryTest::LogCapture::Instance();
        environment_.Set("TORVEX_MACHINE_KEY", key_.File().string());
    }

    // The outcome of GetTlsCertificate for the settings, and how many files the loader read.
    std::string Get(const std::wstring& file, const std::wstring& password, const std::wstring& version, int& loads)
    {
        FixedValues values(file, password, version);
        CountingLoader loader;
        const std::string outcome = Outcome([&] {
            const auto container = TlsCertificateManager::GetTlsCertificate(&values, &loader);
            // A missing container or certificate makes this false, which the tests see as "null"
            // and not as an error.
            return container && container->GetCertificate();
        });
        // Copied after Outcome has turned an exception into its word, so the count is also right
        // for calls that failed.
        loads = loader.loads;
        return outcome;
    }

    Torvex::Test::TestFolder folder_;
    Torvex::Test::ScopedEnvironment environment_;
    MachineKey key_;
    MachineKey otherKey_;
};

} // namespace

TEST_F(TlsCertificateManagerTest, OutcomesOfTheStoredSettings)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    const boost::filesystem::path latin1 = pfx.Make("latin1.pfx", "caf\xe9");
    const boost::filesystem::path utf8 = pfx.Make("utf8-password.pfx", "caf\xc3\xa9");
    const std::wstring secret = key_.Protect("secret", DefaultEntropy);
    std::wstring truncated = secret;
    // "AA==" is a complete Base64 group, so the text keeps its length and still decodes. The
    // damage therefore shows only when the blob is unprotected, not as a "format" error.
    truncated.replace(truncated.size() - 4, 4, L"AA==");
    // The load counts show the order of the checks. Without a file the result is "null" whatever
    // the other settings hold; then the version must be exactly "2", the text must decode, and the
    // blob must open. Only after that is the file loaded, so refusals up to there expect 0. A load
    // counts even if the file is missing. Password bytes from the first zero on are dropped: the 5
    // bytes "ab", zero, "cd" open the file whose password is "ab".
    const struct
    {
        const char* name;
        std::wstring file;
        std::wstring password;
        std::wstring version;
        const char* outcome;
        int loads;
    } cases[] = {
        {"no file configured", L"", L"plain text", L"1", "null", 0},
        {"no file, no settings", L"", L"", L"", "null", 0},
        {"opens", Wide(pfx.Secret()), secret, L"2", "opened", 1},
        {"stored terminator dropped", Wide(pfx.Secret()), key_.Protect(std::string("secret\0", 7), DefaultEntropy), L"2", "opened", 1},
        {"cut at the first zero", Wide(pfx.Short()), key_.Protect(std::string("ab\0cd", 5), DefaultEntropy), L"2", "opened", 1},
        {"empty protected text, empty password", Wide(pfx.EmptyPassword()), L"", L"2", "opened", 1},
        {"empty protected text, other password", Wide(pfx.Secret()), L"", L"2", "openssl", 1},
        {"wrong password", Wide(pfx.Secret()), key_.Protect("wrong", DefaultEntropy), L"2", "openssl", 1},
        {"version 1", Wide(pfx.Secret()), secret, L"1", "configuration", 0},
        {"version empty", Wide(pfx.Secret()), secret, L"", "configuration", 0},
        {"version 02", Wide(pfx.Secret()), secret, L"02", "configuration", 0},
        {"version with leading blank", Wide(pfx.Secret()), secret, L" 2", "configuration", 0},
        {"version with trailing blank", Wide(pfx.Secret()), secret, L"2 ", "configuration", 0},
        {"protected text not ASCII", Wide(pfx.Secret()), L"QUJD\x00e9", L"2", "string conversion", 0},
        {"length not a multiple of 4", Wide(pfx.Secret()), L"QUJDR", L"2", "format", 0},
        {"padding in the middle", Wide(pfx.Secret()), L"QQ==QUJD", L"2", "format", 0},
        {"another machine key", Wide(pfx.Secret()), otherKey_.Protect("secret", DefaultEntropy), L"2", "cryptographic generic:22", 0},
        {"other entropy", Wide(pfx.Secret()), key_.Protect("secret", "Other entropy!"), L"2", "cryptographic generic:22", 0},
        {"damaged blob", Wide(pfx.Secret()), truncated, L"2", "cryptographic generic:22", 0},
        {"blob too short", Wide(pfx.Secret()), L"VFZEUAE=", L"2", "cryptographic generic:22", 0},
        // Password bytes outside ASCII are read as "quorvel /validate" reads them: UTF-8 as text,
        // other bytes (Latin-1) as they are.
        {"Latin-1 password", Wide(latin1), key_.Protect("caf\xe9", DefaultEntropy), L"2", "opened", 1},
        {"UTF-8 password", Wide(utf8), key_.Protect("caf\xc3\xa9", DefaultEntropy), L"2", "opened", 1},
        {"password not ASCII and wrong", Wide(pfx.Secret()), key_.Protect("s\xe9", DefaultEntropy), L"2", "openssl", 1},
        {"not ASCII after the zero is cut", Wide(pfx.Short()), key_.Protect(std::string("ab\0\xe9", 4), DefaultEntropy), L"2", "opened", 1},
        {"certificate file missing", Wide(folder_.Path() / "missing.pfx"), secret, L"2", "filesystem", 1},
        {"certificate file not PKCS#12", Wide(folder_.WriteFile("text.pfx", "not a container")), secret, L"2", "openssl", 1},
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        // No case expects -1, so a count that was never set would fail the comparison.
        int loads = -1;
        EXPECT_EQ(expected.outcome, Get(expected.file, expected.password, expected.version, loads));
        EXPECT_EQ(expected.loads, loads);
    }
}

TEST_F(TlsCertificateManagerTest, LogsVersionLineAndRefusals)
{
    int loads = 0;
    // These four calls each produce one of the situations checked below: version "2", an empty
    // version, a plain text password and a blob with other entropy. x.pfx need not exist, because
    // the last two are refused before the file is loaded.
    Get(L"", L"", L"2", loads);
    Get(L"", L"", L"", loads);
    Get(L"x.pfx", L"", L"1", loads);
    Get(L"x.pfx", key_.Protect("x", "Other entropy!"), L"2", loads);
    const std::string log = RegistryTest::LogCapture::Instance().Text();
    // The length is that of the version text, 1 for "2" and 0 for an empty one, and follows the
    // version without a separator.
    EXPECT_NE(std::string::npos, log.find("[TlsCertificateManager] version: 2length: 1\n")) << log;
    EXPECT_NE(std::string::npos, log.find("[TlsCertificateManager] version: length: 0\n")) << log;
    // The logger masks the word after "password".
    EXPECT_NE(std::string::npos, log.find("[TlsCertificateManager] Plain text TLS certificate password XXX")) << log;
    EXPECT_NE(std::string::npos, log.find("[TlsCertificateManager] Unable to decrypt data")) << log;
    EXPECT_NE(std::string::npos, log.find("[DataProtection] Unable to unprotect data: the protected data does not match"))
        << log;
}

TEST_F(TlsCertificateManagerTest, PlainTextRefusalCarriesItsMessage)
{
    FixedValues values(L"x.pfx", L"secret", L"1");
    CountingLoader loader;
    try
    {
        TlsCertificateManager::GetTlsCertificate(&values, &loader);
        // Reached only if the call returns. An exception of another type is not caught here and
        // fails the test as well.
        FAIL() << "no exception";
    }
    catch (const Torvex::Framework::ConfigurationErrorsException& error)
    {
        // Boost returns null if the exception carries no such message, so the pointer is checked
        // before it is read.
        const std::string* message = boost::get_error_info<Torvex::Core::TagErrorMessage>(error);
        ASSERT_NE(nullptr, message);
        EXPECT_EQ("Unhandled plain text TLS certificate password found", *message);
    }
}

TEST_F(TlsCertificateManagerTest, EntropyComesFromTheSetting)
{
    const VornPfxFixtures& pfx = VornPfxFixtures::Instance();
    // Protect() is given its entropy directly, so both blobs can be made before any setting is
    // changed.
    const std::wstring withDefault = key_.Protect("secret", DefaultEntropy);
    const std::wstring withSite = key_.Protect("secret", "Site entropy14");
    int loads = 0;
    {
        // While the site entropy is set it replaces the default completely: the blob made with the
        // default no longer opens. When the scope ends the default applies again.
        const ScopedSetting setting(VornTlsCertificatePasswordEntropy::SettingKey, L"Site entropy14");
        EXPECT_EQ("opened", Get(Wide(pfx.Secret()), withSite, L"2", loads));
        EXPECT_EQ("cryptographic generic:22", Get(Wide(pfx.Secret()), withDefault, L"2", loads));
    }
    EXPECT_EQ("opened", Get(Wide(pfx.Secret()), withDefault, L"2", loads));
    // The values have 5, 15 and 14 characters, the last with one outside ASCII; a valid setting
    // has 14 ASCII characters. The blob would open with the default entropy, so "configuration"
    // shows that an invalid setting is not silently replaced by the default.
    for (const wchar_t* invalid : {L"short", L"fifteen chars!!", L"fourteen char\x00e9"})
    {
        const ScopedSetting setting(VornTlsCertificatePasswordEntropy::SettingKey, invalid);
        EXPECT_EQ("configuration", Get(Wide(pfx.Secret()), withDefault, L"2", loads));
        // Without a configured file the setting is not needed.
        EXPECT_EQ("null", Get(L"", withDefault, L"2", loads));
    }
}

TEST_F(TlsCertificateManagerTest, DecryptStringKeepsEveryByteAndSkipsEmptyText)
{
    const std::string entropy = DefaultEntropy;
    const auto* entropyBytes = reinterpret_cast<const unsigned char*>(entropy.data());
    const std::string plain("a\0b\xff", 4);
    const std::wstring text = key_.Protect(plain, entropy);
    // All 4 bytes come back, including the zero in the middle: cutting at the first zero is not
    // done by DecryptString. The blob was protected with the whole default text, so the length 14
    // passed here has to match it.
    EXPECT_EQ(plain, TlsCertificateManager::DecryptString(std::string(text.begin(), text.end()), entropyBytes, 14).Get());

    // No entropy is the same as empty entropy.
    const std::wstring noEntropy = key_.Protect("x", "");
    EXPECT_EQ("x", TlsCertificateManager::DecryptString(std::string(noEntropy.begin(), noEntropy.end()), nullptr, 0).Get());

    // Empty text never reaches the platform, so a missing key file does not matter.
    environment_.Set("TORVEX_MACHINE_KEY", (folder_.Path() / "missing.key").string());
    EXPECT_TRUE(TlsCertificateManager::DecryptString("", entropyBytes, 14).Empty());
    // The counterpart to the empty text: with the key file missing, the blob that opened above now
    // fails, which proves that the missing key does matter for text that is not empty.
    EXPECT_EQ("cryptographic generic:22", Outcome([&] {
                  TlsCertificateManager::DecryptString(std::string(text.begin(), text.end()), entropyBytes, 14);
                  return true;
              }));
}
