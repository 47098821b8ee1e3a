// quorvel /convert end to end: files that FIPS mode refuses become copies that it accepts, with the
// same certificates, key and attributes; files that hold more (several keys, other bags, nested
// safe contents, any attribute) are carried bag by bag; what cannot be carried, and every other
// failure, leaves nothing behind.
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
#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;
using namespace ConvertFixtures;

namespace {

const std::string NewPassword = "New-Passw0rd";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotCompliant = "Certificate is not FIPS 140-2 compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";
const std::string Usage = "Usage: Quorvel /validate-existing /validate [path] [pass]\n";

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
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(work))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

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

class QuorvelConvertRefusedTest : public QuorvelConvertTest, public ::testing::WithParamInterface<RefusedCase>
{
};

std::string RefusedName(const ::testing::TestParamInfo<RefusedCase>& info)
{
    return info.param.name;
}

TEST_P(QuorvelConvertRefusedTest, MakesACompliantCopyWithTheSameContents)
{
    const Bytes original = GetParam().make();
    const fs::path in = Input(original);
    const fs::path out = work / "out.pfx";
    const ChildResult refused = Run({"/validate", "-password-stdin", in.string()}, Password + "\n");
    ASSERT_EQ(1, refused.exitCode) << refused.errors;
    EXPECT_EQ("quorvel: " + in.string() + ": " + GetParam().refusal + "\n", refused.errors);

    const ChildResult converted = Run({"/convert", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("Converting certificate " + in.string() + "...\nWriting " + out.string() + "...\nValidating certificate " +
                  out.string() + "...\nTrying to decode certificate...\n" + Compliant,
              converted.output);
    EXPECT_EQ("", converted.errors);
    // No temporary file is left; the copy is the user's alone.
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    struct stat facts{};
    ASSERT_EQ(0, ::stat(out.c_str(), &facts));
    EXPECT_EQ(static_cast<mode_t>(0600), facts.st_mode & 07777);
    EXPECT_EQ(original, ReadFileBytes(in));

    const ChildResult validated = Run({"/validate", "-password-stdin", out.string()}, Password + "\n");
    EXPECT_EQ(0, validated.exitCode) << validated.errors;

    ExpectConvertedCopy(original, ReadFileBytes(out), "SHA256 salt 16 iterations 100000");

    // OpenSSL's own tool opens the copy without its legacy algorithms.
    const ChildResult opened =
        RunChild("openssl", {"pkcs12", "-in", out.string(), "-passin", "pass:" + Password, "-nodes"});
    EXPECT_EQ(0, opened.exitCode) << opened.errors;
    EXPECT_NE(std::string::npos, opened.output.find("BEGIN PRIVATE KEY"));
    EXPECT_NE(std::string::npos, opened.output.find("BEGIN CERTIFICATE"));

    EXPECT_EQ(std::string::npos, Log().find(Password));
}

// For FIPS 140-3 the copy carries a PBMAC1 MAC, which the 140-2 module did not know.
TEST_P(QuorvelConvertRefusedTest, MakesACopyForFips1403WithThePbmac1Mac)
{
    const Bytes original = GetParam().make();
    const fs::path in = Input(original);
    const fs::path out = work / "out.pfx";
    const ChildResult converted =
        Run({"/convert", "-fips140-3", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", converted.errors);
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());

    const ChildResult validated = Run({"/validate", "-fips140-3", "-password-stdin", out.string()}, Password + "\n");
    EXPECT_EQ(0, validated.exitCode) << validated.errors;
    EXPECT_EQ(std::string::npos, validated.output.find("not approved")) << validated.output;
    const ChildResult wrongPassword = Run({"/validate", "-fips140-3", "-password-stdin", out.string()}, "wrong\n");
    EXPECT_EQ(2, wrongPassword.exitCode) << wrongPassword.errors;
    const ChildResult under1402 = Run({"/validate", "-password-stdin", out.string()}, Password + "\n");
    EXPECT_EQ(2, under1402.exitCode) << under1402.errors;

    ExpectConvertedCopy(original, ReadFileBytes(out),
                        "PBMAC1 (HMAC with SHA256, PBKDF2 with SHA256) salt 16 iterations 100000");
    EXPECT_EQ(std::string::npos, Log().find(Password));
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertRefusedTest, ::testing::ValuesIn(RefusedCases), RefusedName);

class QuorvelConvertCarriedTest : public QuorvelConvertTest, public ::testing::WithParamInterface<CarriedCase>
{
};

std::string CarriedName(const ::testing::TestParamInfo<CarriedCase>& info)
{
    return info.param.name;
}

// Nothing the modules left unread is lost: the copy holds every part, bag and attribute.
TEST_P(QuorvelConvertCarriedTest, CarriesEveryBagAndAttribute)
{
    const Bytes original = GetParam().make();
    const fs::path in = Input(original);
    const fs::path out = work / "out.pfx";
    const ChildResult converted = Run({"/convert", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", converted.errors);
    ASSERT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());

    ExpectCarriedBagByBag(original, ReadFileBytes(out));
    const ChildResult validated = Run({"/validate", "-password-stdin", out.string()}, Password + "\n");
    EXPECT_EQ(0, validated.exitCode) << validated.errors;
    const ChildResult opened =
        RunChild("openssl", {"pkcs12", "-in", out.string(), "-passin", "pass:" + Password, "-nodes"});
    EXPECT_EQ(0, opened.exitCode) << opened.errors;
}

TEST_P(QuorvelConvertCarriedTest, CarriesEveryBagAndAttributeForFips1403)
{
    const Bytes original = GetParam().make();
    const fs::path in = Input(original);
    const fs::path out = work / "out.pfx";
    const ChildResult converted =
        Run({"/convert", "-fips140-3", "-password-stdin", in.string(), out.string()}, Password + "\n");
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", converted.errors);
    ASSERT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());

    ExpectCarriedBagByBag(original, ReadFileBytes(out));
    const ChildResult validated = Run({"/validate", "-fips140-3", "-password-stdin", out.string()}, Password + "\n");
    EXPECT_EQ(0, validated.exitCode) << validated.errors;
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertCarriedTest, ::testing::ValuesIn(CarriedCases), CarriedName);

struct FailureCase
{
    const char* name;
    // Prepares the work folder and gives the arguments after "/convert -password-stdin" and the
    // reason's file ("IN" and "OUT" stand for the two paths).
    std::function<std::vector<std::string>(const fs::path& work)> prepare;
    std::string password;
    const char* concerns;
    std::string reason;
    // The names left in the work folder.
    std::vector<std::string> left;
};

void PrintTo(const FailureCase& failureCase, std::ostream* stream)
{
    *stream << failureCase.name;
}

std::vector<std::string> InOut(const fs::path& work, const Bytes& bytes)
{
    WriteFile(work / "in.pfx", bytes);
    return {(work / "in.pfx").string(), (work / "out.pfx").string()};
}

Bytes RefusedBytes()
{
    return RefusedCases[0].make();
}

// Root writes into any folder that permissions alone protect: a folder of /sys takes no file
// from anyone.
fs::path UnwritableFolder(const fs::path& work)
{
    const fs::path folder = work / "locked";
    fs::create_directories(folder);
    fs::permissions(folder, fs::owner_read | fs::owner_exe);
    return ::geteuid() == 0 ? fs::path("/sys") : folder;
}

const std::string ReplaceAdvice = "; name a new file, or a regular file to replace";

// Makes `kind` ("fifo", "folder" or "socket") under that name in the work folder as OUT.
std::vector<std::string> SpecialOut(const fs::path& work, const std::string& kind, bool overwrite)
{
    WriteFile(work / "in.pfx", RefusedBytes());
    const fs::path out = work / kind;
    if (kind == "fifo")
    {
        ::mkfifo(out.c_str(), 0600);
    }
    else if (kind == "folder")
    {
        fs::create_directory(out);
    }
    else
    {
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        out.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
        ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        ::close(listening);
    }
    std::vector<std::string> arguments{(work / "in.pfx").string(), out.string()};
    if (overwrite)
    {
        arguments.insert(arguments.begin(), "-overwrite");
    }
    return arguments;
}

const FailureCase FailureCases[] = {
    {"WrongPassword", [](const fs::path& work) { return InOut(work, RefusedBytes()); }, "Not-The-Password", "IN",
     "wrong password, or the file is damaged (integrity check failed)", {"in.pfx"}},
    {"Damaged",
     [](const fs::path& work) {
         Bytes bytes = RefusedBytes();
         bytes.resize(bytes.size() / 2);
         return InOut(work, bytes);
     },
     Password, "IN", "not a PKCS#12 file", {"in.pfx"}},
    {"NoKey",
     [](const fs::path& work) {
         ContainerLayout layout = Layout(Pbes2(NID_aes_256_cbc), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1);
         layout.withKey = false;
         return InOut(work, BuildContainer(layout));
     },
     Password, "IN", "holds no private key", {"in.pfx"}},
    // A part encrypted to a public key: the password does not open it, so a copy cannot carry it.
    {"EnvelopedPart", [](const fs::path& work) { return InOut(work, ContainerWithEnvelopedPart()); }, Password, "IN",
     "the copy would lose: a pkcs7-envelopedData part, which the password does not open", {"in.pfx"}},
    {"UnwritableFolder",
     [](const fs::path& work) {
         WriteFile(work / "in.pfx", RefusedBytes());
         return std::vector<std::string>{(work / "in.pfx").string(), (UnwritableFolder(work) / "out.pfx").string()};
     },
     Password, "OUT", "cannot write the converted file: Permission denied", {"in.pfx", "locked"}},
    {"MissingFolder",
     [](const fs::path& work) {
         WriteFile(work / "in.pfx", RefusedBytes());
         return std::vector<std::string>{(work / "in.pfx").string(), (work / "none" / "out.pfx").string()};
     },
     Password, "OUT", "cannot write the converted file: No such file or directory", {"in.pfx"}},
    {"SameName",
     [](const fs::path& work) {
         WriteFile(work / "in.pfx", RefusedBytes());
         return std::vector<std::string>{(work / "in.pfx").string(), (work / "in.pfx").string()};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx"}},
    // Another name of the same file, even with -overwrite.
    {"SameFileThroughLink",
     [](const fs::path& work) {
         WriteFile(work / "in.pfx", RefusedBytes());
         fs::create_symlink("in.pfx", work / "link.pfx");
         return std::vector<std::string>{"-overwrite", (work / "in.pfx").string(), (work / "link.pfx").string()};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx", "link.pfx"}},
    {"SameFileThroughHardLink",
     [](const fs::path& work) {
         WriteFile(work / "in.pfx", RefusedBytes());
         fs::create_hard_link(work / "in.pfx", work / "other.pfx");
         return std::vector<std::string>{"-overwrite", (work / "in.pfx").string(), (work / "other.pfx").string()};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx", "other.pfx"}},
    {"Exists",
     [](const fs::path& work) {
         WriteFile(work / "out.pfx", std::string("keep me"));
         return InOut(work, RefusedBytes());
     },
     Password, "OUT", "exists already; give -overwrite to replace it", {"in.pfx", "out.pfx"}},
    // What is not a regular file is never replaced nor written to, with -overwrite or without.
    {"Fifo", [](const fs::path& work) { return SpecialOut(work, "fifo", true); }, Password, "OUT",
     "is not a regular file (a named pipe (FIFO))" + ReplaceAdvice, {"fifo", "in.pfx"}},
    {"FifoWithoutOverwrite", [](const fs::path& work) { return SpecialOut(work, "fifo", false); }, Password, "OUT",
     "is not a regular file (a named pipe (FIFO))" + ReplaceAdvice, {"fifo", "in.pfx"}},
    {"Folder", [](const fs::path& work) { return SpecialOut(work, "folder", true); }, Password, "OUT",
     "is not a regular file (a folder)" + ReplaceAdvice, {"folder", "in.pfx"}},
    {"Socket", [](const fs::path& work) { return SpecialOut(work, "socket", true); }, Password, "OUT",
     "is not a regular file (a socket)" + ReplaceAdvice, {"in.pfx", "socket"}},
};

class QuorvelConvertFailureTest : public QuorvelConvertTest, public ::testing::WithParamInterface<FailureCase>
{
};

std::string FailureName(const ::testing::TestParamInfo<FailureCase>& info)
{
    return info.param.name;
}

TEST_P(QuorvelConvertFailureTest, SaysWhyAndLeavesNothingBehind)
{
    const FailureCase& c = GetParam();
    std::vector<std::string> arguments = c.prepare(work);
    const std::string in = arguments[arguments.size() - 2];
    const std::string out = arguments.back();
    const Bytes input = ReadFileBytes(in);
    const std::string before = fs::exists(work / "out.pfx") ? ReadFile(work / "out.pfx") : "";
    arguments.insert(arguments.begin(), {"/convert", "-password-stdin"});

    const ChildResult result = Run(arguments, c.password + "\n");
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(NotValidated)) << result.output;
    EXPECT_EQ("quorvel: " + (std::string(c.concerns) == "IN" ? in : out) + ": " + c.reason + "\n", result.errors);
    EXPECT_EQ(c.left, Names());
    EXPECT_EQ(input, ReadFileBytes(in));
    if (fs::exists(work / "out.pfx"))
    {
        EXPECT_EQ(before, ReadFile(work / "out.pfx"));
    }
    EXPECT_FALSE(fs::exists("/sys/out.pfx"));
    EXPECT_EQ(std::string::npos, Log().find(c.password));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuorvelConvertFailureTest, ::testing::ValuesIn(FailureCases), FailureName);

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

struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments;  // after "/convert"; IN and OUT stand for the paths
    std::string input;
    std::string errors;  // standard error
};

void PrintTo(const UsageCase& usageCase, std::ostream* stream)
{
    *stream << usageCase.name;
}

const UsageCase UsageCases[] = {
    // Without -password-stdin the passwords are read as at a console: the new one twice.
    {"NewPasswordsDiffer", {"-new-password", "IN", "OUT"}, Password + "\nfirst\nsecond\n",
     "quorvel: /convert: the new passwords differ\n"},
    {"NoNewPasswordLine", {"-password-stdin", "-new-password", "IN", "OUT"}, Password + "\n",
     "quorvel: -password-stdin: standard input holds no second line with the new password\n" + Usage},
    {"NoPassword", {"IN", "OUT"}, "", "quorvel: /convert: no password on standard input (an empty password is an "
                                      "empty line)\n"},
    {"PasswordOnCommandLine", {"IN", "OUT", Password}, "",
     "quorvel: /convert takes no password on the command line: give it on standard input (-password-stdin) or at "
     "the prompt\n" + Usage},
    {"NoOutput", {"-password-stdin", "IN"}, Password + "\n",
     "quorvel: /convert needs the file to convert and the file to write\n" + Usage},
    {"WithValidate", {"/validate", "-password-stdin", "IN", "OUT"}, Password + "\n",
     "quorvel: one command at a time: /validate, /validate-existing or /convert\n" + Usage},
};

class QuorvelConvertUsageTest : public QuorvelConvertTest, public ::testing::WithParamInterface<UsageCase>
{
};

std::string UsageName(const ::testing::TestParamInfo<UsageCase>& info)
{
    return info.param.name;
}

// A command line or input that cannot be used answers 1 before anything is read or written.
TEST_P(QuorvelConvertUsageTest, AnswersOneAndWritesNothing)
{
    const fs::path in = Input(Rc2());
    std::vector<std::string> arguments{"/convert"};
    for (const std::string& argument : GetParam().arguments)
    {
        arguments.push_back(argument == "IN" ? in.string() : argument == "OUT" ? (work / "out.pfx").string() : argument);
    }
    const ChildResult result = Run(arguments, GetParam().input);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("", result.output);
    EXPECT_EQ(GetParam().errors, result.errors);
    EXPECT_EQ((std::vector<std::string>{"in.pfx"}), Names());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuorvelConvertUsageTest, ::testing::ValuesIn(UsageCases), UsageName);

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
