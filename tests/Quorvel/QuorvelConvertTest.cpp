// quorvel /convert end to end on Linux. The cases that both platforms check the same way are
// QuorvelConvertCaseTest's; here the copies they make are also opened by the openssl tool and
// checked for their permissions, the log is searched for the passwords, and the cases that need
// Linux's own facilities run: file-size limits, devices, long names, JSON.
#include "ConvertCases.h"
#include "ConvertFixtures.h"
#include "Pkcs12Summary.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/OpenSslManager.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <openssl/pkcs12.h>

#include <cstdlib>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;
using namespace ConvertFixtures;
using namespace ConvertCases;

namespace {

const std::string NewPassword = "New-Passw0rd";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotCompliant = "Certificate is not FIPS 140-2 compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

class QuorvelConvertTest : public ::testing::Test
{
protected:
    static std::string Program()
    {
        const char* binary = std::getenv("QUORVEL_BINARY_DIR");
        return std::string(binary != nullptr ? binary : ".") + "/quorvel";
    }

    // `fileSizeLimit`: the child's largest file in bytes (`ulimit -f`), 0 for none.
    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input,
                    std::uint64_t fileSizeLimit = 0) const
    {
        ChildOptions options({{"HOME", home.string()},
                              {"XDG_DATA_HOME", (home / "data").string()},
                              {"TORVEX_CONFIG", (home / "torvex.conf").string()}},
                             input);
        options.fileSizeLimit = fileSizeLimit;
        return RunChild(Program(), arguments, options);
    }

    // Everything the runs logged.
    std::string Log() const
    {
        std::string text;
        const fs::path folder = home / "data" / "Torvex" / "Log" / "quorvel";
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            text += ReadFile(entry.path());
        }
        return text;
    }

    // The names in the work folder, sorted.
    std::vector<std::string> Names() const { return Torvex::Test::SortedNames(work); }

    fs::path Input(const Bytes& bytes) const
    {
        const fs::path file = work / "in.pfx";
        WriteFile(file, bytes);
        return file;
    }

    static const Bytes& Rc2()
    {
        static const Bytes bytes = RefusedCases[0].make();
        return bytes;
    }

    const TestFolder homeFolder;
    const fs::path home = homeFolder.Path();
    const fs::path work = [this] {
        const fs::path folder = home / "work";
        fs::create_directories(folder);
        return folder;
    }();
};

class QuorvelConvertRefusedRecordsTest : public QuorvelConvertTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// The copy is the user's alone, OpenSSL's own tool opens it without its legacy algorithms, and no
// conversion logs the password.
TEST_P(QuorvelConvertRefusedRecordsTest, CopyIsPrivateOpensInOpenSslAndThePasswordIsNotLogged)
{
    const fs::path in = Input(GetParam().make());
    const fs::path out = work / "out.pfx";
    const ChildResult converted = Run({"/convert", "-password-stdin", in.string(), out.string()}, Password + "\n");
    ASSERT_EQ(0, converted.exitCode) << converted.errors;
    struct stat facts{};
    ASSERT_EQ(0, ::stat(out.c_str(), &facts));
    EXPECT_EQ(static_cast<mode_t>(0600), facts.st_mode & 07777);
    const ChildResult opened =
        RunChild("openssl", {"pkcs12", "-in", out.string(), "-passin", "pass:" + Password, "-nodes"});
    EXPECT_EQ(0, opened.exitCode) << opened.errors;
    EXPECT_NE(std::string::npos, opened.output.find("BEGIN PRIVATE KEY"));
    EXPECT_NE(std::string::npos, opened.output.find("BEGIN CERTIFICATE"));

    const fs::path out1403 = work / "out-140-3.pfx";
    const ChildResult converted1403 =
        Run({"/convert", "-fips140-3", "-password-stdin", in.string(), out1403.string()}, Password + "\n");
    EXPECT_EQ(0, converted1403.exitCode) << converted1403.errors;
    EXPECT_EQ(std::string::npos, Log().find(Password));
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertRefusedRecordsTest, ::testing::ValuesIn(RefusedCases), RefusedCaseName);

class QuorvelConvertCarriedRecordsTest : public QuorvelConvertTest, public ::testing::WithParamInterface<CarriedCase>
{
};

TEST_P(QuorvelConvertCarriedRecordsTest, OpenSslOpensTheCopy)
{
    const fs::path in = Input(GetParam().make());
    const fs::path out = work / "out.pfx";
    const ChildResult converted = Run({"/convert", "-password-stdin", in.string(), out.string()}, Password + "\n");
    ASSERT_EQ(0, converted.exitCode) << converted.errors;
    const ChildResult opened =
        RunChild("openssl", {"pkcs12", "-in", out.string(), "-passin", "pass:" + Password, "-nodes"});
    EXPECT_EQ(0, opened.exitCode) << opened.errors;
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertCarriedRecordsTest, ::testing::ValuesIn(CarriedCases), CarriedCaseName);

class QuorvelConvertFailureRecordsTest : public QuorvelConvertTest, public ::testing::WithParamInterface<FailureCase>
{
};

// A failed conversion logs no password and writes nowhere else, not even where root could.
TEST_P(QuorvelConvertFailureRecordsTest, LogsNoPasswordAndWritesNothingElsewhere)
{
    const FailureCase& c = GetParam();
    std::vector<std::string> arguments = c.prepare(work);
    arguments.insert(arguments.begin(), {"/convert", "-password-stdin"});
    const ChildResult result = Run(arguments, c.password + "\n");
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_EQ(c.left, Names());
    EXPECT_FALSE(fs::exists("/sys/out.pfx"));
    EXPECT_EQ(std::string::npos, Log().find(c.password));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuorvelConvertFailureRecordsTest, ::testing::ValuesIn(FailureCases), FailureCaseName);
INSTANTIATE_TEST_SUITE_P(PlatformCases, QuorvelConvertFailureRecordsTest, ::testing::ValuesIn(PlatformFailureCases()),
                         FailureCaseName);

// A file-size limit (`ulimit -f`) below the size of the copy and of the log: each write fails as
// on a full disk, and the answer still comes, from /convert and from /validate.
TEST_F(QuorvelConvertTest, FileSizeLimitFailsTheWriteAndTheAnswerStillComes)
{
    const fs::path in = Input(Rc2());
    const fs::path out = work / "out.pfx";
    const std::uint64_t limit = 256;
    ASSERT_GT(Rc2().size(), limit);
    const ChildResult converted = Run({"/convert", "-password-stdin", in.string(), out.string()}, Password + "\n", limit);
    EXPECT_EQ(0, converted.signal);
    EXPECT_EQ(2, converted.exitCode) << converted.output << converted.errors;
    EXPECT_NE(std::string::npos, converted.output.find(NotValidated)) << converted.output;
    EXPECT_NE(std::string::npos,
              converted.errors.find("quorvel: " + out.string() + ": cannot write the converted file: File too large\n"))
        << converted.errors;
    EXPECT_EQ(std::vector<std::string>{"in.pfx"}, Names());

    const ChildResult validated = Run({"/validate", "-password-stdin", in.string()}, Password + "\n", limit);
    EXPECT_EQ(0, validated.signal);
    EXPECT_EQ(1, validated.exitCode) << validated.output << validated.errors;
    EXPECT_NE(std::string::npos, validated.output.find(NotCompliant)) << validated.output;
}

// The way /convert -overwrite IN /dev/null could replace the system's null device: a device
// with its numbers, which this test may make and replace, is refused before anything is read.
TEST_F(QuorvelConvertTest, DeviceAsOutIsRefusedBeforeAnyWork)
{
    const fs::path in = Input(Rc2());
    const fs::path device = work / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    {
        GTEST_SKIP() << "making a device needs root";
    }
    const ChildResult result =
        Run({"/convert", "-overwrite", "-password-stdin", in.string(), device.string()}, Password + "\n");
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    // No "Converting certificate ..." line: the input was not even read.
    EXPECT_EQ(NotValidated, result.output);
    EXPECT_EQ("quorvel: " + device.string() + ": is not a regular file (a character device)" + ReplaceAdvice + "\n",
              result.errors);
    struct stat status
    {
    };
    ASSERT_EQ(0, ::lstat(device.c_str(), &status));
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "null"}), Names());
}

// The longest name the file system takes for OUT: the temporary copy's name makes room.
TEST_F(QuorvelConvertTest, LongestOutNameIsWritten)
{
    const fs::path in = Input(Rc2());
    const std::string name(255, 'o');
    const ChildResult result =
        Run({"/convert", "-password-stdin", in.string(), (work / name).string()}, Password + "\n");
    EXPECT_EQ(0, result.exitCode) << result.output << result.errors;
    EXPECT_EQ((std::vector<std::string>{"in.pfx", name}), Names());
    EXPECT_TRUE(SummarizePkcs12(ReadFileBytes(work / name), Password).opened);
}

TEST_F(QuorvelConvertTest, OverwriteReplacesAnExistingFileAtOnce)
{
    const fs::path in = Input(Rc2());
    const fs::path out = work / "out.pfx";
    WriteFile(out, std::string("old contents"));
    const ChildResult result =
        Run({"/convert", "-overwrite", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    EXPECT_TRUE(SummarizePkcs12(ReadFileBytes(out), Password).opened);
}

// The new password comes as the second line of standard input, and only it opens the copy.
TEST_F(QuorvelConvertTest, NewPasswordFromStandardInput)
{
    const fs::path in = Input(Rc2());
    const fs::path out = work / "out.pfx";
    const ChildResult result = Run({"/convert", "-password-stdin", "-new-password", in.string(), out.string()},
                                   Password + "\n" + NewPassword + "\n");
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", out.string()}, NewPassword + "\n").exitCode);
    EXPECT_EQ(2, Run({"/validate", "-password-stdin", out.string()}, Password + "\n").exitCode);
    const std::string log = Log();
    EXPECT_EQ(std::string::npos, log.find(Password));
    EXPECT_EQ(std::string::npos, log.find(NewPassword));
}

// -json gives one object for the copy, or for the file that failed, with the reason.
TEST_F(QuorvelConvertTest, JsonAnswers)
{
    const fs::path in = Input(Rc2());
    const fs::path out = work / "out.pfx";
    const ChildResult converted =
        Run({"/convert", "-json", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(0, converted.exitCode);
    EXPECT_EQ("{\"file\":\"" + out.string() +
                  "\",\"reason\":null,\"reasonConcerns\":null,\"result\":0,\"resultText\":\"Certificate validated "
                  "successfully and is compliant\"}\n",
              converted.output);
    const ChildResult exists =
        Run({"/convert", "-json", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(2, exists.exitCode);
    EXPECT_EQ("{\"file\":\"" + out.string() +
                  "\",\"reason\":\"exists already; give -overwrite to replace it\",\"reasonConcerns\":\"" +
                  out.string() +
                  "\",\"result\":2,\"resultText\":\"Could not validate certificate, possibly invalid format or wrong "
                  "passphrase\"}\n",
              exists.output);
}

} // namespace
