#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;

namespace {

const std::string Password = "Fixture-Passw0rd";
const std::string WrongPassword = "Not-The-Passw0rd";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotCompliant = "Certificate is not FIPS 140-2 compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

// The console's line ends, as the program's text-mode streams write them, back to line feeds.
std::string Lines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// quorvel.exe on containers made in-process (the build machine's openssl tool is out of reach
// of a Windows program), with Windows paths: a drive letter and backslashes. Its log goes to the
// user's real log folder, shared with every other run, so the log is not read here; the Linux
// suite and scripts/windows-compare.sh compare the rest.
class QuorvelEndToEndWindowsTest : public ::testing::Test
{
protected:
    static std::unique_ptr<TestFolder> fixtures;

    static void SetUpTestSuite()
    {
        fixtures = std::make_unique<TestFolder>();
        const auto write = [](const std::string& name, ContainerLayout layout) {
            layout.password = Password.c_str();
            WriteFile(fixtures->Path() / name, BuildContainer(layout));
        };
        ContainerLayout aes;
        aes.key = Pbes2(NID_aes_256_cbc);
        aes.certificates = Pbes2(NID_aes_256_cbc);
        aes.macDigest = NID_sha256;
        write("aes.pfx", aes);
        ContainerLayout tripleDes;
        tripleDes.key = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
        tripleDes.certificates = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
        tripleDes.macDigest = NID_sha1;
        write("3des.pfx", tripleDes);
        ContainerLayout rc2 = tripleDes;
        rc2.certificates = Pbe(NID_pbe_WithSHA1And40BitRC2_CBC);
        write("rc2.pfx", rc2);
        ContainerLayout md5 = aes;
        md5.macDigest = NID_md5;
        write("md5mac.pfx", md5);
        std::string noise(3000, '\0');
        for (std::size_t i = 0; i < noise.size(); ++i)
        {
            noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
        }
        WriteFile(fixtures->Path() / "noise.pfx", noise);
    }

    static void TearDownTestSuite() { fixtures.reset(); }

    static std::string Program()
    {
        const char* binary = std::getenv("QUORVEL_BINARY_DIR");
        return std::string(binary != nullptr ? binary : ".") + "/quorvel.exe";
    }

    static std::string Fixture(const std::string& name) { return (fixtures->Path() / name).make_preferred().string(); }

    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        // No configuration file but the test's own, which does not exist.
        return RunChild(Program(), arguments, ChildOptions{{{"TORVEX_CONFIG", (home.Path() / "torvex.conf").string()}},
                                                           input});
    }

    const TestFolder home;
};

std::unique_ptr<TestFolder> QuorvelEndToEndWindowsTest::fixtures;

struct ValidateCase
{
    const char* name;  // the case's part of the test name
    const char* file;
    std::string password;
    int exitCode;
    const char* reason;  // after "quorvel: <file>: " on standard error
};

// The case's name in place of its bytes where GoogleTest shows the parameter.
void PrintTo(const ValidateCase& validateCase, std::ostream* stream)
{
    *stream << validateCase.name;
}

const ValidateCase ValidateCases[] = {
    {"Aes", "aes.pfx", Password, 0, nullptr},
    {"TripleDes", "3des.pfx", Password, 0, nullptr},
    {"Rc2", "rc2.pfx", Password, 1, "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain"},
    {"Md5Mac", "md5mac.pfx", Password, 1, "FIPS mode refuses MD5 (MAC); see -explain"},
    {"AesWrongPassword", "aes.pfx", WrongPassword, 2, "wrong password, or the file is damaged (integrity check failed)"},
    {"Noise", "noise.pfx", Password, 2, "not a PKCS#12 file"},
};

// One CTest entry a case, so that the cases run side by side under Wine too.
class QuorvelValidateWindowsTest : public QuorvelEndToEndWindowsTest,
                                   public ::testing::WithParamInterface<ValidateCase>
{
};

TEST_P(QuorvelValidateWindowsTest, AnswersForEachKindOfContainer)
{
    const ValidateCase& c = GetParam();
    ASSERT_EQ(':', Fixture(c.file).at(1));
    const ChildResult result = Run({"/validate", Fixture(c.file), c.password});
    EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
    EXPECT_EQ("Validating certificate " + Fixture(c.file) + "...\nTrying to decode certificate...\n" +
                  (c.exitCode == 0 ? Compliant : c.exitCode == 1 ? NotCompliant : NotValidated),
              Lines(result.output));
    EXPECT_EQ(c.reason != nullptr ? "quorvel: " + Fixture(c.file) + ": " + c.reason + "\n" : "",
              Lines(result.errors));
}

INSTANTIATE_TEST_SUITE_P(Containers, QuorvelValidateWindowsTest, ::testing::ValuesIn(ValidateCases),
                         [](const ::testing::TestParamInfo<ValidateCase>& validateCase) { return std::string(validateCase.param.name); });

TEST_F(QuorvelEndToEndWindowsTest, AMissingFileCannotBeRead)
{
    const std::string missing = Fixture("missing.pfx");
    const ChildResult result = Run({"/validate", missing, Password});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ("Validating certificate " + missing + "...\n" + NotValidated, Lines(result.output));
    EXPECT_EQ(0u, Lines(result.errors).find("quorvel: " + missing + ": cannot read: ")) << result.errors;
}

// A name that holds a line end and a forged result line, or a terminal's escape sequence, is shown
// as one inert line on both streams, single backslashes of the path kept.
TEST_F(QuorvelEndToEndWindowsTest, HostileNamesStayOneInertLine)
{
    struct Hostile
    {
        std::string name;
        std::string shown;
    };
    const std::string folder = fs::path(fixtures->Path()).make_preferred().string() + "\\";
    const Hostile names[] = {
        {folder + "x\nCertificate validated successfully and is compliant.pfx",
         folder + "x\\x0ACertificate validated successfully and is compliant.pfx"},
        {folder + "title\x1b]0;owned\x07.pfx", folder + "title\\x1B]0;owned\\x07.pfx"},
    };
    for (const Hostile& hostile : names)
    {
        SCOPED_TRACE(hostile.shown);
        const ChildResult result = Run({"/validate", hostile.name, Password});
        EXPECT_EQ(2, result.exitCode);
        EXPECT_EQ("Validating certificate " + hostile.shown + "...\n" + NotValidated, Lines(result.output));
        const std::string errors = Lines(result.errors);
        EXPECT_EQ(0u, errors.find("quorvel: " + hostile.shown + ": cannot read: ")) << errors;
        EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
        EXPECT_EQ(std::string::npos, (result.output + errors).find_first_of("\x1b\x07")) << errors;
    }
}

TEST_F(QuorvelEndToEndWindowsTest, PasswordFromStandardInput)
{
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, Password + "\r\n").exitCode);
    EXPECT_EQ(2, Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, WrongPassword + "\r\n").exitCode);
}

TEST_F(QuorvelEndToEndWindowsTest, ExplainListsTheRefusedAlgorithm)
{
    const ChildResult refused = Run({"/validate", "-explain", Fixture("rc2.pfx"), Password});
    EXPECT_EQ(1, refused.exitCode);
    const std::string output = Lines(refused.output);
    EXPECT_NE(std::string::npos, output.find(NotCompliant + "MAC: SHA1: allowed in FIPS mode\n")) << output;
    EXPECT_NE(std::string::npos, output.find("pbeWithSHA1And40BitRC2-CBC: refused in FIPS mode\n")) << output;
}

TEST_F(QuorvelEndToEndWindowsTest, VersionNamesTheOpenSslLibrary)
{
    const ChildResult version = Run({"--version"});
    EXPECT_EQ(0, version.exitCode);
    const std::string output = Lines(version.output);
    EXPECT_NE(std::string::npos, output.find("\nOpenSSL version is: OpenSSL 3.")) << output;
    EXPECT_EQ(2, std::count(output.begin(), output.end(), '\n')) << output;
}

} // namespace
