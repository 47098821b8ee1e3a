// quorvel /validate-existing on the settings that quorvel-store wrote, on both platforms: on
// Windows through the system registry and the system's data protection, on Linux through the
// registry folder and the machine key. Containers are made in-process.

#include "Quorvel/StoredSettings.h"
#include "Support/BuildFile.h"
#include "Support/FileContents.h"
#include "Support/ProgramLogFolder.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/Pkcs12Fixtures.h"
#include "Core/StringConversion.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Torvex::Test;
using namespace Pkcs12Fixtures;

namespace {

const std::string Password = "Stored-Passw0rd";
// Standard output of a /validate-existing text run is compared as a whole: these two lines, then
// one of the verdicts below. An extra or missing line therefore fails the test.
const std::string Progress = "Retrieving current certificate settings\nTrying to load existing certificate...\n";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotCompliant = "Certificate is not FIPS 140-2 compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";
// Starts the reasons that concern the settings themselves; reasons about the certificate carry the
// file's path in this place. The key is spelled the Windows way on both platforms.
const std::string SettingsProblem = "quorvel: HKEY_LOCAL_MACHINE\\Software\\Torvex: ";

class QuorvelStoredSettingsTest : public ::testing::Test
{
protected:
    // Shared by the tests of one suite, since the containers are only read. GoogleTest calls
    // SetUpTestSuite once for each suite, so the TEST_F suite and the derived TEST_P suite each
    // fill this pointer and reset it in turn.
    static std::unique_ptr<TestFolder> fixtures;

    static void SetUpTestSuite()
    {
        fixtures = std::make_unique<TestFolder>();
        // The layout is taken by value, so the password is set on a copy. The pointer stays good
        // because Password lives as long as the program.
        const auto write = [](const std::string& name, ContainerLayout layout) {
            layout.password = Password.c_str();
            WriteFile(fixtures->Path() / name, BuildContainer(layout));
        };
        ContainerLayout aes;
        aes.key = Pbes2(NID_aes_256_cbc);
        aes.certificates = Pbes2(NID_aes_256_cbc);
        write("aes.pfx", aes);
        ContainerLayout tripleDes;
        tripleDes.key = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
        tripleDes.certificates = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
        tripleDes.macDigest = NID_sha1;
        write("3des.pfx", tripleDes);
        // Copied after macDigest was set, so this container differs from 3des.pfx in the
        // certificate encryption alone, and a refusal can only come from that.
        ContainerLayout rc2 = tripleDes;
        rc2.certificates = Pbe(NID_pbe_WithSHA1And40BitRC2_CBC);
        write("rc2.pfx", rc2);
        // Differs from aes.pfx in the MAC digest alone.
        ContainerLayout md5 = aes;
        md5.macDigest = NID_md5;
        write("md5mac.pfx", md5);
    }

    static void TearDownTestSuite() { fixtures.reset(); }

    // make_preferred turns '/' into '\' on Windows. The tests look for this exact spelling in the
    // tools' messages, so the name given and the name expected must both come from here.
    static std::string Fixture(const std::string& name) { return (fixtures->Path() / name).make_preferred().string(); }

    QuorvelStoredSettingsTest() : settings_(home_.Path())
    {
        // Where the platform lets it, the programs' logs stay in the test's folder.
        PrepareProgramLogFolder(home_.Path(), "quorvel");
    }

    // Standard input is empty, so whatever /validate-existing knows of the password comes from the
    // stored settings.
    ChildResult Quorvel(const std::vector<std::string>& arguments) const
    {
        return Run(BuildFile(QUORVEL_PROGRAM), arguments, std::string());
    }

    // quorvel-store with the password line on standard input.
    ChildResult Store(const std::string& file, const std::string& password) const
    {
        return Run(BuildFile(QUORVEL_STORE_PROGRAM), {file}, password + "\n");
    }

    // The streams with Windows' line ends made plain.
    ChildResult Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& input) const
    {
        // A settings file of the test's own, which does not exist: the default entropy.
        ChildResult result =
            RunChild(program, arguments, ChildOptions{{{"TORVEX_CONFIG", (home_.Path() / "torvex.conf").string()}}, input});
        // Drops each '\r', also one without a '\n' after it; text that has none is left as it was.
        for (std::string* text : {&result.output, &result.errors})
        {
            text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
        }
        return result;
    }

    // The order of these two members matters: settings_ is built from home_.Path(), and members
    // are destroyed in reverse, so settings_ is undone while the folder object still exists.
    const TestFolder home_;
    const StoredSettings settings_;
};

std::unique_ptr<TestFolder> QuorvelStoredSettingsTest::fixtures;

// The file name as a JSON string holds it.
std::string JsonString(const std::string& text)
{
    std::string escaped = "\"";
    for (const char c : text)
    {
        // Escapes the backslash and the quote, which is enough for the fixture paths: C:\t\aes.pfx
        // becomes "C:\\t\\aes.pfx" with its quotes. Control characters would pass through
        // unescaped.
        escaped += c == '\\' || c == '"' ? std::string{'\\', c} : std::string{c};
    }
    return escaped + "\"";
}

struct StoredCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* name;
    const char* file;
    // Also picks the expected verdict line and is the number expected after "result" in the JSON
    // answer.
    int exitCode;
    const char* reason;  // after "quorvel: <file>: " on standard error; nullptr for none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const StoredCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// The exit codes are those of /validate-existing. Storing must succeed for all four, the refused
// ones too: quorvel-store is not expected to turn a file away for its algorithms.
const StoredCase StoredCases[] = {
    {"Aes", "aes.pfx", 0, nullptr},
    {"TripleDes", "3des.pfx", 0, nullptr},
    {"Rc2", "rc2.pfx", 1, "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain"},
    {"Md5Mac", "md5mac.pfx", 1, "FIPS mode refuses MD5 (MAC); see -explain"},
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class QuorvelStoredFileTest : public QuorvelStoredSettingsTest, public ::testing::WithParamInterface<StoredCase>
{
};

} // namespace

TEST_P(QuorvelStoredFileTest, ValidateExistingAnswersForTheFileTheStoreWrote)
{
    const StoredCase& c = GetParam();
    const std::string file = Fixture(c.file);
    // Must run before either check, which are given no file name and depend on what is stored
    // here. The ASSERT ends the test if storing fails, as the later answers would then mean
    // nothing.
    const ChildResult stored = Store(file, Password);
    ASSERT_EQ(0, stored.exitCode) << stored.output << stored.errors;
    EXPECT_NE(std::string::npos, stored.output.find("Stored the settings of " + file + " in ")) << stored.output;

    const ChildResult result = Quorvel({"/validate-existing"});
    EXPECT_EQ(c.exitCode, result.exitCode) << result.errors;
    EXPECT_EQ(Progress + (c.exitCode == 0 ? Compliant : NotCompliant), result.output);
    EXPECT_EQ(c.reason == nullptr ? std::string() : "quorvel: " + file + ": " + c.reason + "\n", result.errors);

    // The stored name comes back unchanged in the object too.
    const ChildResult json = Quorvel({"/validate-existing", "-json"});
    EXPECT_EQ(c.exitCode, json.exitCode);
    EXPECT_NE(std::string::npos, json.output.find("\"file\":" + JsonString(file) + ",")) << json.output;
    // The comma closes the number, so an expected 1 does not match a longer number such as 12.
    EXPECT_NE(std::string::npos, json.output.find("\"result\":" + std::to_string(c.exitCode) + ",")) << json.output;
}

INSTANTIATE_TEST_SUITE_P(Containers, QuorvelStoredFileTest, ::testing::ValuesIn(StoredCases),
                         [](const ::testing::TestParamInfo<StoredCase>& param) { return std::string(param.param.name); });

// Having nothing stored counts as compliant with exit code 0, yet standard error still says why
// there was nothing to check.
TEST_F(QuorvelStoredSettingsTest, NothingStoredIsNothingToCheck)
{
    const ChildResult result = Quorvel({"/validate-existing"});
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(Progress + Compliant, result.output);
    EXPECT_EQ(SettingsProblem + "no stored settings (nothing to check)\n", result.errors);
}

TEST_F(QuorvelStoredSettingsTest, AFileThatDoesNotOpenLeavesTheStoredSettingsAlone)
{
    // Gives the key a known content first. 3des.pfx answers 0 and rc2.pfx does not, so the 0 at
    // the end shows that the refused file did not replace it.
    ASSERT_EQ(0, Store(Fixture("3des.pfx"), Password).exitCode);
    const ChildResult refused = Store(Fixture("rc2.pfx"), "wrong");
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ("quorvel-store: " + Fixture("rc2.pfx") +
                  ": wrong password, or the file is damaged (integrity check failed); nothing was stored\n",
              refused.errors);

    const ChildResult result = Quorvel({"/validate-existing"});
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(Progress + Compliant, result.output);
}

// -tls judges the stored certificate as it judges the same file named on the command line.
TEST_F(QuorvelStoredSettingsTest, TlsJudgesTheStoredCertificateAsTheFileItself)
{
    for (const char* fixture : {"aes.pfx", "3des.pfx", "rc2.pfx"})
    {
        SCOPED_TRACE(fixture);
        ASSERT_EQ(0, Store(Fixture(fixture), Password).exitCode);
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-tls"}, std::vector<std::string>{"-tls", "-fips140-3"}})
        {
            // Both command lines get the same options, and just the source of the file and
            // password differs. Three fixtures with two option sets make six pairs of runs.
            std::vector<std::string> existing{"/validate-existing"};
            existing.insert(existing.end(), options.begin(), options.end());
            std::vector<std::string> named{"/validate"};
            named.insert(named.end(), options.begin(), options.end());
            named.insert(named.end(), {Fixture(fixture), Password});
            const ChildResult stored = Quorvel(existing);
            const ChildResult given = Quorvel(named);
            // The two runs are held against each other and not against fixed numbers, so this test
            // stays right when the verdicts change. Standard output is left out because the two
            // commands open with different progress lines.
            EXPECT_EQ(given.exitCode, stored.exitCode) << given.errors << stored.errors;
            EXPECT_EQ(given.errors, stored.errors);
        }
    }
}

TEST_F(QuorvelStoredSettingsTest, AStoredFileThatIsGoneIsNotValidated)
{
    // A copy in the test's own folder, because the shared fixture must survive for the other
    // tests.
    const boost::filesystem::path copy = (home_.Path() / "stored.pfx").make_preferred();
    boost::filesystem::copy_file(Fixture("aes.pfx"), copy);
    ASSERT_EQ(0, Store(copy.string(), Password).exitCode);
    boost::filesystem::remove(copy);

    const ChildResult result = Quorvel({"/validate-existing"});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ(Progress + NotValidated, result.output);
    // The system's own words follow.
    const std::string named = "quorvel: " + copy.string() + ": cannot read: ";
    // substr returns what there is when the text is shorter than the prefix, so a short message
    // fails the comparison instead of throwing.
    EXPECT_EQ(named, result.errors.substr(0, named.size()));
}

// Stored values that cannot be used are named in the reason, not the certificate file: a missing or
// empty protected password, a relative path (which the answer would resolve against wherever the
// tool was started).
TEST_F(QuorvelStoredSettingsTest, UnusableStoredValuesAreNamed)
{
    // Each case is a set of values for the key and words that standard error must hold.
    const struct
    {
        std::vector<std::pair<std::wstring, std::wstring>> values;
        std::string reason;
    } cases[] = {
        {{{L"NUVCertFile", Torvex::Core::Utf8ToWide(Fixture("aes.pfx"))}, {L"NUVToolVer", L"2"}},
         "no stored password (NUVCertPass is missing or empty), and the file does not open without one: wrong "
         "password, or the file is damaged (integrity check failed)"},
        {{{L"NUVCertFile", Torvex::Core::Utf8ToWide(Fixture("aes.pfx"))}, {L"NUVCertPass", L""}, {L"NUVToolVer", L"2"}},
         "no stored password (NUVCertPass is missing or empty), and the file does not open without one: wrong "
         "password, or the file is damaged (integrity check failed)"},
        {{{L"NUVCertFile", L"aes.pfx"}, {L"NUVCertPass", L""}, {L"NUVToolVer", L"2"}},
         "the stored certificate path is not absolute (NUVCertFile: aes.pfx)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        // The cases share one key. The case without NUVCertPass comes first, before another has
        // written that value, so its absence does not depend on what Write does with older values.
        settings_.Write(c.values);
        const ChildResult result = Quorvel({"/validate-existing"});
        EXPECT_EQ(2, result.exitCode) << result.errors;
        EXPECT_EQ(Progress + NotValidated, result.output);
        EXPECT_NE(std::string::npos, result.errors.find(c.reason)) << result.errors;
    }
}

// The values as an administrator would write them, the password in plain text.
TEST_F(QuorvelStoredSettingsTest, APlainTextPasswordIsNotCompliant)
{
    // The file and the password are right, and aes.pfx passes when quorvel-store writes it. The
    // refusal therefore rests on the form of the stored password, which NUVToolVer "1" marks as
    // unprotected, and the answer is 1 and not 2.
    settings_.Write({{L"NUVCertFile", Torvex::Core::Utf8ToWide(Fixture("aes.pfx"))},
                     {L"NUVCertPass", Torvex::Core::Utf8ToWide(Password)},
                     {L"NUVToolVer", L"1"}});

    const ChildResult result = Quorvel({"/validate-existing"});
    EXPECT_EQ(1, result.exitCode) << result.errors;
    EXPECT_EQ(Progress + NotCompliant, result.output);
    EXPECT_EQ(SettingsProblem + "password not in protected form (NUVToolVer is not \"2\")\n", result.errors);
}
