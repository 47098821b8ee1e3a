// quorvel.exe /convert with Windows' own names: devices, namespace paths. The cases that both
// platforms check the same way are QuorvelConvertCaseTest's.
#include "ConvertFixtures.h"
#include "Quorvel/QuorvelProcess.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;
using namespace ConvertFixtures;

namespace {

// Tests compare this with the whole of standard output, not a part of it, so one progress line
// printed ahead of it would fail them. That is how they show that a refusal came before the input
// was read.
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and no file carries over. Members initialise in declaration order: home must stay above quorvel
// and work, which both call home.Path().
class QuorvelConvertWindowsTest : public ::testing::Test
{
protected:
    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input) const
    {
        return quorvel.Run(arguments, input);
    }

    // Expected lists must be written in sorted order. Comparing the complete list also catches a
    // leftover temporary file or an unwanted copy.
    std::vector<std::string> Names() const { return Torvex::Test::SortedNames(work); }

    // Backslashes matter because the program's messages are compared with the path text it was
    // given.
    std::string In() const { return (work / "in.pfx").make_preferred().string(); }
    std::string Out() const { return (work / "out.pfx").make_preferred().string(); }

    const TestFolder home;
    const QuorvelProcess quorvel{home.Path()};
    const fs::path work = [this] {
        const fs::path folder = home.Path() / "work";
        fs::create_directories(folder);
        return folder;
    }();
};

// RC2-40 certificates: the first refused kind.
Bytes Rc2()
{
    // Depends on the order of RefusedCases: the tests below need an entry that validates with exit
    // code 1 and converts successfully.
    return RefusedCases[0].make();
}

// What is not a file on a disk is never replaced, even with -overwrite, and is refused before the
// input is read: a device name, a folder.
TEST_F(QuorvelConvertWindowsTest, OutThatIsNoRegularFileIsRefusedBeforeAnyWork)
{
    // A good input and the right password leave OUT as the only reason to refuse.
    WriteFile(In(), Rc2());
    fs::create_directory(work / "folder");
    // make_preferred changes its object in place and work is const, so a copy is converted.
    const std::string folder = fs::path(work).make_preferred().string() + "\\";
    const struct
    {
        const char* name;
        // The words expected between the parentheses of the reason.
        const char* kind;
    } cases[] = {{"nul.pfx", "a device name"}, {"folder", "a folder"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ChildResult result =
            Run({"/convert", "-overwrite", "-password-stdin", In(), folder + c.name}, Password + "\r\n");
        EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
        EXPECT_EQ(NotValidated, result.output);
        EXPECT_EQ("quorvel: " + folder + c.name + ": is not a regular file (" + c.kind +
                      "); name a new file, or a regular file to replace\n",
                  result.errors);
    }
    EXPECT_EQ((std::vector<std::string>{"folder", "in.pfx"}), Names());
}

// Names that Windows reads as devices, however they are dressed, are refused before any work with
// the same reason whether they are to be read (IN of /validate and /convert) or written (OUT).
TEST_F(QuorvelConvertWindowsTest, DeviceNamesAreRefusedAsInAndOutBeforeAnyWork)
{
    WriteFile(In(), Rc2());
    const std::string folder = fs::path(work).make_preferred().string() + "\\";
    // Each entry still comes down to a reserved name: "lpt1.tar.gz" is cut at its first dot to
    // lpt1, trailing dots and spaces are dropped, and superscript digits count as port numbers.
    // The last two add a namespace prefix.
    const std::string names[] = {
        folder + "COM\u00B9.pfx", folder + "com\u00B2", folder + "LPT\u00B3.p12", folder + "nul .pfx",
        folder + "AUX.", folder + "CON  ", folder + "lpt1.tar.gz", folder + "conout$.pfx",
        "\\\\?\\" + folder + "COM1.pfx", "\\\\.\\" + folder + "Nul.pfx"};
    // The wording shared by both directions; for OUT, "is " goes before it and the advice after
    // it.
    const std::string device = "not a regular file (a device name)";
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const ChildResult read = Run({"/validate", "-password-stdin", name}, Password + "\r\n");
        EXPECT_EQ(2, read.exitCode) << read.output << read.errors;
        // Position 0 means that the message opens with the name exactly as it was given.
        EXPECT_EQ(0u, read.errors.find("quorvel: " + name + ": ")) << read.errors;
        EXPECT_NE(std::string::npos, read.errors.find(device)) << read.errors;

        const ChildResult convertFrom = Run({"/convert", "-password-stdin", name, Out()}, Password + "\r\n");
        EXPECT_EQ(2, convertFrom.exitCode) << convertFrom.output << convertFrom.errors;
        EXPECT_EQ(0u, convertFrom.errors.find("quorvel: " + name + ": ")) << convertFrom.errors;
        EXPECT_NE(std::string::npos, convertFrom.errors.find(device)) << convertFrom.errors;

        // With -overwrite, a refusal cannot be the one for a file that exists already.
        const ChildResult convertTo =
            Run({"/convert", "-overwrite", "-password-stdin", In(), name}, Password + "\r\n");
        EXPECT_EQ(2, convertTo.exitCode) << convertTo.output << convertTo.errors;
        EXPECT_EQ(NotValidated, convertTo.output);
        EXPECT_EQ("quorvel: " + name + ": is " + device + "; name a new file, or a regular file to replace\n",
                  convertTo.errors);
    }
    EXPECT_EQ((std::vector<std::string>{"in.pfx"}), Names());
}

// "\\.\X:\..." and "\\?\X:\..." name the file on the disk: read and written as under its plain name.
TEST_F(QuorvelConvertWindowsTest, NamespacePathsToADiskFileAreThatFile)
{
    WriteFile(In(), Rc2());
    fs::create_directory(work / "folder");
    const int plain = Run({"/validate", "-password-stdin", In()}, Password + "\r\n").exitCode;
    // Pins the baseline to "not compliant". Without this, a plain path that failed with 2 would
    // match prefixed paths failing the same way.
    ASSERT_EQ(1, plain);
    for (const std::string prefix : {"\\\\.\\", "\\\\?\\"})
    {
        SCOPED_TRACE(prefix);
        const ChildResult validated = Run({"/validate", "-password-stdin", prefix + In()}, Password + "\r\n");
        EXPECT_EQ(plain, validated.exitCode) << validated.output << validated.errors;

        const ChildResult converted =
            Run({"/convert", "-overwrite", "-password-stdin", prefix + In(), prefix + Out()}, Password + "\r\n");
        EXPECT_EQ(0, converted.exitCode) << converted.output << converted.errors;
        // Reading through the plain name proves that the prefixed OUT reached the same disk file;
        // the result goes from 1 for the input to 0 for the copy.
        EXPECT_EQ(0, Run({"/validate", "-password-stdin", Out()}, Password + "\r\n").exitCode);
        // Otherwise the second prefix could pass on the copy that the first one left.
        fs::remove(Out());

        // The prefix is added after the conversion and must come back unchanged in the message.
        const std::string folder = prefix + fs::path(work / "folder").make_preferred().string();
        const ChildResult toFolder = Run({"/convert", "-overwrite", "-password-stdin", In(), folder}, Password + "\r\n");
        EXPECT_EQ(2, toFolder.exitCode) << toFolder.output << toFolder.errors;
        EXPECT_EQ(NotValidated, toFolder.output);
        EXPECT_EQ("quorvel: " + folder + ": is not a regular file (a folder); name a new file, or a regular file to replace\n",
                  toFolder.errors);
    }
    EXPECT_EQ((std::vector<std::string>{"folder", "in.pfx"}), Names());
}

TEST_F(QuorvelConvertWindowsTest, OverwriteAndNewPassword)
{
    WriteFile(In(), Rc2());
    // This text is no PKCS#12 container, so the validation at the end can succeed only if the file
    // was replaced.
    WriteFile(Out(), std::string("old contents"));
    // The first input line opens IN, the second protects the copy.
    const ChildResult result = Run({"/convert", "-overwrite", "-new-password", "-password-stdin", In(), Out()},
                                   Password + "\r\nNew-Passw0rd\r\n");
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    EXPECT_EQ(0, Run({"/validate", "-password-stdin", Out()}, "New-Passw0rd\r\n").exitCode);
}

} // namespace
