// The finished programs on inputs that an operator does not control: files that are no regular
// files, containers that ask for endless key derivation, stored settings of the wrong type. Each
// run has a generous kill timeout, so that a run that waits fails the test instead of hanging it.
#include "Crypto/Pkcs12Fixtures.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;

namespace {

const std::string Password = "Outside-Passw0rd";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string Settings = "quorvel: HKEY_LOCAL_MACHINE\\Software\\Torvex: ";
constexpr long long Largest = std::numeric_limits<std::int32_t>::max();
// Far longer than any of these runs takes, even under the sanitizers.
constexpr unsigned KillAfterSeconds = 120;

std::string BinaryDir()
{
    const char* binary = std::getenv("QUORVEL_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".");
}

class QuorvelOutsideInputTest : public ::testing::Test
{
public:
    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"TORVEX_CONFIG", config.string()},
                {"TORVEX_REGISTRY_DIR", (home / "registry").string()},
                {"TORVEX_MACHINE_KEY", (home / "machine.key").string()}};
    }

    ChildResult Run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& input = "") const
    {
        ChildOptions options(Environment(), input);
        options.killAfterSeconds = KillAfterSeconds;
        const ChildResult result = RunChild(BinaryDir() + "/" + program, arguments, options);
        EXPECT_FALSE(result.timedOut) << program << " did not answer within " << KillAfterSeconds << " s";
        return result;
    }

    fs::path Fifo(const std::string& name) const
    {
        const fs::path fifo = home / name;
        EXPECT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
        return fifo;
    }

    // A container built in-process, written to the home folder.
    fs::path Container(const std::string& name, ContainerLayout layout) const
    {
        layout.password = Password.c_str();
        const Bytes bytes = BuildContainer(layout);
        const fs::path file = home / name;
        WriteFile(file, std::string(bytes.begin(), bytes.end()));
        return file;
    }

    static ContainerLayout Aes()
    {
        ContainerLayout layout;
        layout.key = Pbes2(NID_aes_256_cbc);
        layout.certificates = Pbes2(NID_aes_256_cbc);
        return layout;
    }

    // Stores `file` with quorvel-store, as an administrator would.
    void Store(const fs::path& file) const
    {
        const ChildResult stored = Run("quorvel-store", {file.string()}, Password + "\n");
        ASSERT_EQ(0, stored.exitCode) << stored.output << stored.errors;
    }

    const TestFolder homeFolder;
    const fs::path home = homeFolder.Path();
    fs::path config = home / "torvex.conf";
};

// --- Nothing outside blocks the answer -------------------------------------------------------

struct FifoCase
{
    const char* name;
    // Runs the programs with a FIFO (that no one ever writes) in one place of an input.
    ChildResult (*run)(QuorvelOutsideInputTest& test, const fs::path& fifo);
    int exitCode;
    std::string reason;  // a line on standard error; "FIFO" stands for the FIFO's path
};

class QuorvelFifoTest : public QuorvelOutsideInputTest, public ::testing::WithParamInterface<FifoCase>
{
};

std::string FifoName(const ::testing::TestParamInfo<FifoCase>& info)
{
    return info.param.name;
}

// Each outside file as a FIFO answers at once, with the exit code of a file that cannot be read
// and the reason; before, the open waited for a writer for ever.
TEST_P(QuorvelFifoTest, AnswersAtOnce)
{
    const fs::path fifo = Fifo("input.fifo");
    const ChildResult result = GetParam().run(*this, fifo);
    EXPECT_EQ(GetParam().exitCode, result.exitCode) << result.output << result.errors;
    std::string reason = GetParam().reason;
    const std::string::size_type fifoAt = reason.find("FIFO: ");
    if (fifoAt != std::string::npos)
    {
        reason.replace(fifoAt, 4, fifo.string());
    }
    const std::string::size_type storedAt = reason.find("STORED");
    if (storedAt != std::string::npos)
    {
        reason.replace(storedAt, 6, (home / "stored.pfx").string());
    }
    if (reason.size() >= 6 && reason.compare(reason.size() - 6, 6, ": FIFO") == 0)
    {
        reason.replace(reason.size() - 4, 4, fifo.string());
    }
    EXPECT_NE(std::string::npos, result.errors.find(reason)) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, QuorvelFifoTest,
    ::testing::Values(
        FifoCase{"ContainerGivenToValidate",
                 [](QuorvelOutsideInputTest& test, const fs::path& fifo) {
                     return test.Run("quorvel", {"/validate", fifo.string(), Password});
                 },
                 2, "quorvel: FIFO: cannot read: not a regular file (a named pipe (FIFO))"},
        FifoCase{"StoredCertificatePath",
                 [](QuorvelOutsideInputTest& test, const fs::path& fifo) {
                     // Stored as a real file, which the FIFO then replaces.
                     const fs::path file = test.Container("stored.pfx", QuorvelOutsideInputTest::Aes());
                     test.Store(file);
                     fs::remove(file);
                     fs::rename(fifo, file);
                     return test.Run("quorvel", {"/validate-existing"});
                 },
                 2, "quorvel: STORED: cannot read: not a regular file (a named pipe (FIFO))"},
        FifoCase{"PathGivenToTheStore",
                 [](QuorvelOutsideInputTest& test, const fs::path& fifo) {
                     return test.Run("quorvel-store", {fifo.string()}, Password + "\n");
                 },
                 1, "quorvel-store: not a regular file (a named pipe (FIFO)): FIFO"},
        FifoCase{"Configuration",
                 [](QuorvelOutsideInputTest& test, const fs::path& fifo) {
                     test.Store(test.Container("stored.pfx", QuorvelOutsideInputTest::Aes()));
                     test.config = fifo;
                     return test.Run("quorvel", {"/validate-existing"});
                 },
                 2, "quorvel: FIFO: The configuration file is not a regular file (a named pipe (FIFO))"}),
    FifoName);

// --- Bounded key derivation ------------------------------------------------------------------

// A count of 2^31-1 took minutes to hours; it is refused right before that derivation, by both
// programs, with a reason that names it. A wrong password fails at the MAC before the key bag's
// count is reached.
TEST_F(QuorvelOutsideInputTest, RefusesEndlessKeyDerivationAtOnce)
{
    ContainerLayout mac = Aes();
    mac.rewriteMacIterations = true;
    mac.macWrittenIterations = Largest;
    ContainerLayout keyBag = Aes();
    keyBag.key = WrittenIterations(Pbes2(NID_aes_256_cbc), Largest);
    const std::string limit = "more than the limit of 10000000 (setting Torvex.Library.Security.MaxKeyDerivationIterations)";
    const std::string wrongPassword = "wrong password, or the file is damaged (integrity check failed)";
    const struct
    {
        fs::path file;
        std::string reason;
        std::string wrongPasswordReason;
    } cases[] = {
        {Container("mac.pfx", mac),
         "asks for 2147483647 rounds of key derivation (iterations times key blocks; the MAC: 2147483647), " + limit,
         ""},
        // The MAC (2048) and the certificates' part (2048) come first.
        {Container("keybag.pfx", keyBag),
         "asks for 2147487743 rounds of key derivation (iterations times key blocks; the key bag encryption: "
         "2147483647), " + limit,
         wrongPassword},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.string());
        for (const std::string& password : {Password, std::string("wrong")})
        {
            for (const bool explain : {false, true})
            {
                std::vector<std::string> arguments{"/validate", c.file.string(), password};
                if (explain)
                {
                    arguments.insert(arguments.begin() + 1, "-explain");
                }
                const std::string& reason =
                    password == Password || c.wrongPasswordReason.empty() ? c.reason : c.wrongPasswordReason;
                const ChildResult result = Run("quorvel", arguments);
                EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
                EXPECT_NE(std::string::npos, result.output.find(NotValidated)) << result.output;
                EXPECT_EQ("quorvel: " + c.file.string() + ": " + reason + "\n", result.errors);
            }
        }
        const ChildResult stored = Run("quorvel-store", {c.file.string()}, Password + "\n");
        EXPECT_EQ(1, stored.exitCode) << stored.output << stored.errors;
        EXPECT_EQ("quorvel-store: " + c.file.string() + ": " + c.reason + "; nothing was stored\n", stored.errors);
    }
}

// Real counts stay far below the limit: a key bag of 100,000 PBKDF2 iterations validates.
TEST_F(QuorvelOutsideInputTest, ValidatesAFileBelowTheLimit)
{
    ContainerLayout layout = Aes();
    layout.key = WithIterations(Pbes2(NID_aes_256_cbc), 100000);
    const fs::path file = Container("many.pfx", layout);
    const ChildResult result = Run("quorvel", {"/validate", file.string(), Password});
    EXPECT_EQ(0, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(Compliant)) << result.output;
    EXPECT_EQ(0, Run("quorvel-store", {file.string()}, Password + "\n").exitCode);
}

// The setting raises the limit: the count is then accepted and the MAC is what fails for a wrong
// password; nothing is derived for a part after that, so -explain lists the MAC only.
TEST_F(QuorvelOutsideInputTest, TheSettingRaisesTheLimitAndNothingIsDerivedAfterAWrongPassword)
{
    ContainerLayout layout = Aes();
    layout.certificates = WrittenIterations(Pbes2(NID_aes_256_cbc), Largest);
    const fs::path file = Container("raised.pfx", layout);
    WriteFile(config, "Torvex.Library.Security.MaxKeyDerivationIterations=4000000000\n");
    const ChildResult result = Run("quorvel", {"/validate", "-explain", file.string(), "wrong"});
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_EQ("quorvel: " + file.string() + ": wrong password, or the file is damaged (integrity check failed)\n",
              result.errors);
    EXPECT_NE(std::string::npos, result.output.find("MAC: SHA256: allowed in FIPS mode\n")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("certificate bag encryption")) << result.output;

    WriteFile(config, "Torvex.Library.Security.MaxKeyDerivationIterations=20000000\n");
    const ChildResult limited = Run("quorvel", {"/validate", file.string(), Password});
    EXPECT_EQ(2, limited.exitCode);
    EXPECT_NE(std::string::npos, limited.errors.find("more than the limit of 20000000")) << limited.errors;
}

// A limit that is no count (negative, beyond 64 bits, not a number) is refused with the reason
// rather than read as another one: "-1" once wrapped round to 2^64-1 and lifted the bound.
TEST_F(QuorvelOutsideInputTest, ALimitThatIsNoCountIsRefused)
{
    ContainerLayout mac = Aes();
    mac.rewriteMacIterations = true;
    mac.macWrittenIterations = Largest;
    const fs::path file = Container("mac.pfx", mac);
    for (const char* value : {"-1", "-0", "18446744073709551616", "1e9", "abc"})
    {
        SCOPED_TRACE(value);
        WriteFile(config, std::string("Torvex.Library.Security.MaxKeyDerivationIterations=") + value + "\n");
        const ChildResult result = Run("quorvel", {"/validate", file.string(), Password});
        EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
        EXPECT_EQ("quorvel: " + file.string() +
                      ": Invalid value of the setting \"Torvex.Library.Security.MaxKeyDerivationIterations\": not a "
                      "whole number from 0 to 18446744073709551615\n",
                  result.errors);
    }
}

// A configuration file that someone else could have written is ignored with a warning: its raised
// limit does not count, and the built-in one refuses the file.
TEST_F(QuorvelOutsideInputTest, AConfigurationOthersCanWriteIsIgnoredWithAWarning)
{
    ContainerLayout mac = Aes();
    mac.rewriteMacIterations = true;
    mac.macWrittenIterations = Largest;
    const fs::path file = Container("mac.pfx", mac);
    WriteFile(config, "Torvex.Library.Security.MaxKeyDerivationIterations=4000000000\n");
    ASSERT_EQ(0, ::chmod(config.c_str(), 0666));
    const ChildResult result = Run("quorvel", {"/validate", file.string(), Password});
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    const std::string warning = "the configuration file " + config.string() +
                                " is ignored: it is writable by group or others (mode 0666); allow writing only "
                                "to its owner (mode 0644)";
    EXPECT_EQ("quorvel: warning: " + warning + "\nquorvel: " + file.string() +
                  ": asks for 2147483647 rounds of key derivation (iterations times key blocks; the MAC: 2147483647), "
                  "more than the limit of "
                  "10000000 (setting Torvex.Library.Security.MaxKeyDerivationIterations)\n",
              result.errors);
    std::string log;
    for (const fs::directory_entry& entry : fs::directory_iterator(home / "data" / "Torvex" / "Log" / "quorvel"))
    {
        log += ReadFile(entry.path());
    }
    EXPECT_NE(std::string::npos, log.find(warning)) << log;
}

// --- Stored settings read as they are --------------------------------------------------------

struct WrongTypeCase
{
    const char* name;
    std::string values;  // the lines of the key
    std::string reason;
};

class QuorvelStoredTypeTest : public QuorvelOutsideInputTest, public ::testing::WithParamInterface<WrongTypeCase>
{
};

std::string WrongTypeName(const ::testing::TestParamInfo<WrongTypeCase>& info)
{
    return info.param.name;
}

// A value of the wrong type is a damaged store (2), not a machine without settings (0) nor a
// password in plain text (1).
TEST_P(QuorvelStoredTypeTest, IsADamagedStore)
{
    fs::create_directories(home / "registry");
    WriteFile(home / "registry" / "HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n" + GetParam().values);
    const ChildResult result = Run("quorvel", {"/validate-existing"});
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(NotValidated)) << result.output;
    EXPECT_EQ(Settings + GetParam().reason + ": the stored settings are damaged\n", result.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuorvelStoredTypeTest,
    ::testing::Values(
        WrongTypeCase{"FileDword", "\"NUVCertFile\"=dword:00000001\n\"NUVCertPass\"=\"QUJD\"\n\"NUVToolVer\"=\"2\"\n",
                      "stored value NUVCertFile is not text but REG_DWORD"},
        WrongTypeCase{"FileMultiString",
                      "\"NUVCertFile\"=hex(7):2f,00,63,00,00,00,00,00\n\"NUVCertPass\"=\"QUJD\"\n\"NUVToolVer\"=\"2\"\n",
                      "stored value NUVCertFile is not text but REG_MULTI_SZ"},
        WrongTypeCase{"FileBinary", "\"NUVCertFile\"=hex:2f,63\n\"NUVCertPass\"=\"QUJD\"\n\"NUVToolVer\"=\"2\"\n",
                      "stored value NUVCertFile is not text but REG_BINARY"},
        WrongTypeCase{"PasswordDword", "\"NUVCertFile\"=\"/c.pfx\"\n\"NUVCertPass\"=dword:00000001\n\"NUVToolVer\"=\"2\"\n",
                      "stored value NUVCertPass is not text but REG_DWORD"},
        WrongTypeCase{"PasswordBinary", "\"NUVCertFile\"=\"/c.pfx\"\n\"NUVCertPass\"=hex:41,42\n\"NUVToolVer\"=\"2\"\n",
                      "stored value NUVCertPass is not text but REG_BINARY"},
        WrongTypeCase{"VersionDword", "\"NUVCertFile\"=\"/c.pfx\"\n\"NUVCertPass\"=\"QUJD\"\n\"NUVToolVer\"=dword:00000002\n",
                      "stored value NUVToolVer is not text but REG_DWORD"}),
    WrongTypeName);

} // namespace
