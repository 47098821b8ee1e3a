// quorvel.exe /convert on containers made in-process, with Windows paths: refused files become
// copies that it accepts with the same certificates, key and attributes, files that hold more are
// carried bag by bag, and failures leave nothing behind. The Linux suite also checks the copy with
// the openssl tool and the log.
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

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;
using namespace ConvertFixtures;

namespace {

const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

// The console's line ends, as the program's text-mode streams write them, back to line feeds.
std::string Lines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

class QuorvelConvertWindowsTest : public ::testing::Test
{
protected:
    static std::string Program()
    {
        const char* binary = std::getenv("QUORVEL_BINARY_DIR");
        return std::string(binary != nullptr ? binary : ".") + "/quorvel.exe";
    }

    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input) const
    {
        return RunChild(Program(), arguments,
                        ChildOptions{{{"TORVEX_CONFIG", (home.Path() / "torvex.conf").string()}}, input});
    }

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

    std::string In() const { return (work / "in.pfx").make_preferred().string(); }
    std::string Out() const { return (work / "out.pfx").make_preferred().string(); }

    const TestFolder home;
    const fs::path work = [this] {
        const fs::path folder = home.Path() / "work";
        fs::create_directories(folder);
        return folder;
    }();
};

class QuorvelConvertRefusedWindowsTest : public QuorvelConvertWindowsTest,
                                         public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(QuorvelConvertRefusedWindowsTest, MakesACompliantCopyWithTheSameContents)
{
    const Bytes original = GetParam().make();
    WriteFile(In(), original);
    ASSERT_EQ(1, Run({"/validate", "-password-stdin", In()}, Password + "\r\n").exitCode);

    const ChildResult converted = Run({"/convert", "-password-stdin", In(), Out()}, Password + "\r\n");
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("Converting certificate " + In() + "...\nWriting " + Out() + "...\nValidating certificate " + Out() +
                  "...\nTrying to decode certificate...\n" + Compliant,
              Lines(converted.output));
    EXPECT_EQ("", Lines(converted.errors));
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    EXPECT_EQ(original, ReadFileBytes(In()));
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", Out()}, Password + "\r\n").exitCode);

    ExpectConvertedCopy(original, ReadFileBytes(Out()), "SHA256 salt 16 iterations 100000");
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertRefusedWindowsTest, ::testing::ValuesIn(RefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& refused) { return std::string(refused.param.name); });

class QuorvelConvertCarriedWindowsTest : public QuorvelConvertWindowsTest,
                                         public ::testing::WithParamInterface<CarriedCase>
{
};

// Windows exports hold more than the modules read: the copy carries every part, bag and attribute.
TEST_P(QuorvelConvertCarriedWindowsTest, CarriesEveryBagAndAttribute)
{
    const Bytes original = GetParam().make();
    WriteFile(In(), original);
    const ChildResult converted = Run({"/convert", "-password-stdin", In(), Out()}, Password + "\r\n");
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", Lines(converted.errors));
    ASSERT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    ExpectCarriedBagByBag(original, ReadFileBytes(Out()));
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", Out()}, Password + "\r\n").exitCode);
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertCarriedWindowsTest, ::testing::ValuesIn(CarriedCases),
                         [](const ::testing::TestParamInfo<CarriedCase>& carried) {
                             return std::string(carried.param.name);
                         });

struct FailureCase
{
    const char* name;
    Bytes (*input)();
    // The output's path from the work folder's; "IN" names the input itself.
    std::string output;
    std::string password;
    bool concernsOutput;
    std::string reason;  // the start of the reason
    bool existingOutput;
};

void PrintTo(const FailureCase& failureCase, std::ostream* stream)
{
    *stream << failureCase.name;
}

// RC2-40 certificates: the first refused kind.
Bytes Rc2()
{
    return RefusedCases[0].make();
}

Bytes Damaged()
{
    Bytes bytes = Rc2();
    bytes.resize(bytes.size() / 2);
    return bytes;
}

Bytes NoKey()
{
    ContainerLayout layout = Layout(Pbes2(NID_aes_256_cbc), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1);
    layout.withKey = false;
    return BuildContainer(layout);
}

const FailureCase FailureCases[] = {
    {"WrongPassword", Rc2, "out.pfx", "Not-The-Password", false,
     "wrong password, or the file is damaged (integrity check failed)", false},
    {"Damaged", Damaged, "out.pfx", Password, false, "not a PKCS#12 file", false},
    {"NoKey", NoKey, "out.pfx", Password, false, "holds no private key", false},
    {"EnvelopedPart", ContainerWithEnvelopedPart, "out.pfx", Password, false,
     "the copy would lose: a pkcs7-envelopedData part, which the password does not open", false},
    {"MissingFolder", Rc2, "none\\out.pfx", Password, true, "cannot write the converted file: ", false},
    {"SameName", Rc2, "IN", Password, true, "is the file to convert itself; name a new file for the copy", false},
    {"SameFileOtherSpelling", Rc2, ".\\IN", Password, true,
     "is the file to convert itself; name a new file for the copy", false},
    {"Exists", Rc2, "out.pfx", Password, true, "exists already; give -overwrite to replace it", true},
};

class QuorvelConvertFailureWindowsTest : public QuorvelConvertWindowsTest,
                                         public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(QuorvelConvertFailureWindowsTest, SaysWhyAndLeavesNothingBehind)
{
    const FailureCase& c = GetParam();
    const Bytes input = c.input();
    WriteFile(In(), input);
    if (c.existingOutput)
    {
        WriteFile(Out(), std::string("keep me"));
    }
    const std::string folder = fs::path(work).make_preferred().string() + "\\";
    const std::string out = c.output == "IN" ? In() : c.output == ".\\IN" ? folder + ".\\in.pfx" : folder + c.output;

    const ChildResult result = Run({"/convert", "-password-stdin", In(), out}, c.password + "\r\n");
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, Lines(result.output).find(NotValidated)) << result.output;
    EXPECT_EQ(0u, Lines(result.errors).find("quorvel: " + (c.concernsOutput ? out : In()) + ": " + c.reason))
        << result.errors;
    EXPECT_EQ(c.existingOutput ? (std::vector<std::string>{"in.pfx", "out.pfx"}) : std::vector<std::string>{"in.pfx"},
              Names());
    EXPECT_EQ(input, ReadFileBytes(In()));
    if (c.existingOutput)
    {
        EXPECT_EQ("keep me", ReadFile(Out()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QuorvelConvertFailureWindowsTest, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& failure) { return std::string(failure.param.name); });

// What is not a file on a disk is never replaced, even with -overwrite, and is refused before the
// input is read: a device name, a folder.
TEST_F(QuorvelConvertWindowsTest, OutThatIsNoRegularFileIsRefusedBeforeAnyWork)
{
    WriteFile(In(), Rc2());
    fs::create_directory(work / "folder");
    const std::string folder = fs::path(work).make_preferred().string() + "\\";
    const struct
    {
        const char* name;
        const char* kind;
    } cases[] = {{"nul.pfx", "a device name"}, {"folder", "a folder"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ChildResult result =
            Run({"/convert", "-overwrite", "-password-stdin", In(), folder + c.name}, Password + "\r\n");
        EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
        EXPECT_EQ(NotValidated, Lines(result.output));
        EXPECT_EQ("quorvel: " + folder + c.name + ": is not a regular file (" + c.kind +
                      "); name a new file, or a regular file to replace\n",
                  Lines(result.errors));
    }
    EXPECT_EQ((std::vector<std::string>{"folder", "in.pfx"}), Names());
}

// Names that Windows reads as devices, however they are dressed, are refused before any work with
// the same reason whether they are to be read (IN of /validate and /convert) or written (OUT).
TEST_F(QuorvelConvertWindowsTest, DeviceNamesAreRefusedAsInAndOutBeforeAnyWork)
{
    WriteFile(In(), Rc2());
    const std::string folder = fs::path(work).make_preferred().string() + "\\";
    const std::string names[] = {
        folder + "COM\u00B9.pfx", folder + "com\u00B2", folder + "LPT\u00B3.p12", folder + "nul .pfx",
        folder + "AUX.", folder + "CON  ", folder + "lpt1.tar.gz", folder + "conout$.pfx",
        "\\\\?\\" + folder + "COM1.pfx", "\\\\.\\" + folder + "Nul.pfx"};
    const std::string device = "not a regular file (a device name)";
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const ChildResult read = Run({"/validate", "-password-stdin", name}, Password + "\r\n");
        EXPECT_EQ(2, read.exitCode) << read.output << read.errors;
        EXPECT_EQ(0u, Lines(read.errors).find("quorvel: " + name + ": ")) << read.errors;
        EXPECT_NE(std::string::npos, read.errors.find(device)) << read.errors;

        const ChildResult convertFrom = Run({"/convert", "-password-stdin", name, Out()}, Password + "\r\n");
        EXPECT_EQ(2, convertFrom.exitCode) << convertFrom.output << convertFrom.errors;
        EXPECT_EQ(0u, Lines(convertFrom.errors).find("quorvel: " + name + ": ")) << convertFrom.errors;
        EXPECT_NE(std::string::npos, convertFrom.errors.find(device)) << convertFrom.errors;

        const ChildResult convertTo =
            Run({"/convert", "-overwrite", "-password-stdin", In(), name}, Password + "\r\n");
        EXPECT_EQ(2, convertTo.exitCode) << convertTo.output << convertTo.errors;
        EXPECT_EQ(NotValidated, Lines(convertTo.output));
        EXPECT_EQ("quorvel: " + name + ": is " + device + "; name a new file, or a regular file to replace\n",
                  Lines(convertTo.errors));
    }
    EXPECT_EQ((std::vector<std::string>{"in.pfx"}), Names());
}

// "\\.\X:\..." and "\\?\X:\..." name the file on the disk: read and written as under its plain name.
TEST_F(QuorvelConvertWindowsTest, NamespacePathsToADiskFileAreThatFile)
{
    WriteFile(In(), Rc2());
    fs::create_directory(work / "folder");
    const int plain = Run({"/validate", "-password-stdin", In()}, Password + "\r\n").exitCode;
    ASSERT_EQ(1, plain);
    for (const std::string prefix : {"\\\\.\\", "\\\\?\\"})
    {
        SCOPED_TRACE(prefix);
        const ChildResult validated = Run({"/validate", "-password-stdin", prefix + In()}, Password + "\r\n");
        EXPECT_EQ(plain, validated.exitCode) << validated.output << validated.errors;

        const ChildResult converted =
            Run({"/convert", "-overwrite", "-password-stdin", prefix + In(), prefix + Out()}, Password + "\r\n");
        EXPECT_EQ(0, converted.exitCode) << converted.output << converted.errors;
        EXPECT_EQ(0, Run({"/validate", "-password-stdin", Out()}, Password + "\r\n").exitCode);
        fs::remove(Out());

        const std::string folder = prefix + fs::path(work / "folder").make_preferred().string();
        const ChildResult toFolder = Run({"/convert", "-overwrite", "-password-stdin", In(), folder}, Password + "\r\n");
        EXPECT_EQ(2, toFolder.exitCode) << toFolder.output << toFolder.errors;
        EXPECT_EQ(NotValidated, Lines(toFolder.output));
        EXPECT_EQ("quorvel: " + folder + ": is not a regular file (a folder); name a new file, or a regular file to replace\n",
                  Lines(toFolder.errors));
    }
    EXPECT_EQ((std::vector<std::string>{"folder", "in.pfx"}), Names());
}

TEST_F(QuorvelConvertWindowsTest, OverwriteAndNewPassword)
{
    WriteFile(In(), Rc2());
    WriteFile(Out(), std::string("old contents"));
    const ChildResult result = Run({"/convert", "-overwrite", "-new-password", "-password-stdin", In(), Out()},
                                   Password + "\r\nNew-Passw0rd\r\n");
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", Out()}, "New-Passw0rd\r\n").exitCode);
}

} // namespace
