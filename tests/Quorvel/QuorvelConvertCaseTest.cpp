// quorvel /convert on the cases that both platforms check the same way: refused files become
// copies that FIPS mode accepts, with the same certificates, key and attributes; files that hold
// more are carried bag by bag; failures say why and leave nothing behind; command lines it cannot
// use answer 1. The Linux suite also checks the copies with the openssl tool and the log.
#include "Quorvel/ConvertCases.h"
#include "Quorvel/ConvertFixtures.h"
#include "Quorvel/QuorvelProcess.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;
using namespace ConvertFixtures;
using namespace ConvertCases;

namespace {

// The end of the exact output that a successful /convert must print.
const std::string ConvertedCompliant = "Certificate validated successfully and is compliant\n";
// Looked for anywhere in the output of a failed /convert, since other lines may come before it.
const std::string ConvertNotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

// GoogleTest makes a new fixture object for each test, so each one works in its own home and work
// folder and finds no files of another.
class QuorvelConvertCaseTest : public ::testing::Test
{
protected:
    // The names in the work folder, sorted.
    std::vector<std::string> Names() const { return Torvex::Test::SortedNames(work); }

    // Sends the password as one line of standard input, so the arguments need -password-stdin for
    // it to be read.
    ChildResult Run(const std::vector<std::string>& arguments, const std::string& password = Password) const
    {
        return quorvel.Run(arguments, QuorvelProcess::Line(password));
    }

    std::string In() const { return Shown(work / "in.pfx"); }
    std::string Out() const { return Shown(work / "out.pfx"); }

    // Must stay the first of these members: quorvel and work are both initialised from its path.
    const TestFolder home;
    const QuorvelProcess quorvel{home.Path()};
    // The lambda creates the folder while the member is initialised, which lets work be const and
    // exist before a test body starts.
    const fs::path work = [this] {
        const fs::path folder = home.Path() / "work";
        fs::create_directories(folder);
        return folder;
    }();
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in ::testing::Test a
// second time.
class QuorvelConvertRefusedTest : public QuorvelConvertCaseTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Checks that the original is refused, converts it, pins the whole output, and then validates the
// copy in a run of its own before comparing its contents with the original.
TEST_P(QuorvelConvertRefusedTest, MakesACompliantCopyWithTheSameContents)
{
    const Bytes original = GetParam().make();
    WriteFile(In(), original);
    // The original has to be refused with exit code 1 first; otherwise a valid copy would say
    // nothing about the conversion.
    const ChildResult refused = Run({"/validate", "-password-stdin", In()});
    ASSERT_EQ(1, refused.exitCode) << refused.errors;
    EXPECT_EQ("quorvel: " + In() + ": " + GetParam().refusal + "\n", refused.errors);

    const ChildResult converted = Run({"/convert", "-password-stdin", In(), Out()});
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("Converting certificate " + In() + "...\nWriting " + Out() + "...\nValidating certificate " + Out() +
                  "...\nTrying to decode certificate...\n" + ConvertedCompliant,
              converted.output);
    EXPECT_EQ("", converted.errors);
    // No temporary file is left.
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());
    // The input must be left byte for byte as it was.
    EXPECT_EQ(original, ReadFileBytes(In()));

    const ChildResult validated = Run({"/validate", "-password-stdin", Out()});
    EXPECT_EQ(0, validated.exitCode) << validated.errors;

    // The last argument is the MAC expected in the copy, written in the form of
    // Pkcs12Summary::mac.
    ExpectConvertedCopy(original, ReadFileBytes(Out()), "SHA256 salt 16 iterations 100000");
}

// For FIPS 140-3 the copy carries a PBMAC1 MAC, which the 140-2 module did not know.
TEST_P(QuorvelConvertRefusedTest, MakesACopyForFips1403WithThePbmac1Mac)
{
    const Bytes original = GetParam().make();
    WriteFile(In(), original);
    const ChildResult converted = Run({"/convert", "-fips140-3", "-password-stdin", In(), Out()});
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", converted.errors);
    EXPECT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());

    const ChildResult validated = Run({"/validate", "-fips140-3", "-password-stdin", Out()});
    EXPECT_EQ(0, validated.exitCode) << validated.errors;
    // Exit code 0 is not enough here: the output must not call anything "not approved" either.
    EXPECT_EQ(std::string::npos, validated.output.find("not approved")) << validated.output;
    // The same copy with another password must fail, which shows that its MAC depends on the
    // password.
    const ChildResult wrongPassword = Run({"/validate", "-fips140-3", "-password-stdin", Out()}, "wrong");
    EXPECT_EQ(2, wrongPassword.exitCode) << wrongPassword.errors;
    // With the right password but without -fips140-3 the copy is checked under FIPS 140-2 and
    // answers 2, not the 1 of a refused file.
    const ChildResult under1402 = Run({"/validate", "-password-stdin", Out()});
    EXPECT_EQ(2, under1402.exitCode) << under1402.errors;

    ExpectConvertedCopy(original, ReadFileBytes(Out()),
                        "PBMAC1 (HMAC with SHA256, PBKDF2 with SHA256) salt 16 iterations 100000");
}

// Both tests of the suite run once for each of these cases.
INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertRefusedTest, ::testing::ValuesIn(RefusedCases), RefusedCaseName);

class QuorvelConvertCarriedTest : public QuorvelConvertCaseTest, public ::testing::WithParamInterface<CarriedCase>
{
};

// Nothing the modules left unread is lost: the copy holds every part, bag and attribute.
TEST_P(QuorvelConvertCarriedTest, CarriesEveryBagAndAttribute)
{
    const Bytes original = GetParam().make();
    WriteFile(In(), original);
    const ChildResult converted = Run({"/convert", "-password-stdin", In(), Out()});
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", converted.errors);
    // Stops the test here if out.pfx is not there, because the comparison below reads it.
    ASSERT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());

    ExpectCarriedBagByBag(original, ReadFileBytes(Out()));
    const ChildResult validated = Run({"/validate", "-password-stdin", Out()});
    EXPECT_EQ(0, validated.exitCode) << validated.errors;
}

// The same checks under FIPS 140-3; both the conversion and the validation need the option, since
// each run picks its standard from its own command line.
TEST_P(QuorvelConvertCarriedTest, CarriesEveryBagAndAttributeForFips1403)
{
    const Bytes original = GetParam().make();
    WriteFile(In(), original);
    const ChildResult converted = Run({"/convert", "-fips140-3", "-password-stdin", In(), Out()});
    EXPECT_EQ(0, converted.exitCode) << converted.errors;
    EXPECT_EQ("", converted.errors);
    ASSERT_EQ((std::vector<std::string>{"in.pfx", "out.pfx"}), Names());

    ExpectCarriedBagByBag(original, ReadFileBytes(Out()));
    const ChildResult validated = Run({"/validate", "-fips140-3", "-password-stdin", Out()});
    EXPECT_EQ(0, validated.exitCode) << validated.errors;
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelConvertCarriedTest, ::testing::ValuesIn(CarriedCases), CarriedCaseName);

class QuorvelConvertFailureTest : public QuorvelConvertCaseTest, public ::testing::WithParamInterface<FailureCase>
{
};

// Lets the case set up the work folder, records the files, runs /convert and checks that the
// message names the right file and that the folder holds what the case says.
TEST_P(QuorvelConvertFailureTest, SaysWhyAndLeavesNothingBehind)
{
    const FailureCase& c = GetParam();
    // The list that prepare returns must end with the input path and then the output path; options
    // may come before them.
    std::vector<std::string> arguments = c.prepare(work);
    const std::string in = arguments[arguments.size() - 2];
    const std::string out = arguments.back();
    const Bytes input = ReadFileBytes(in);
    // Read before the run, so that an out.pfx that was already there can be shown to survive the
    // failure.
    const std::string before = fs::exists(work / "out.pfx") ? ReadFile(work / "out.pfx") : "";
    // Inserted after in and out were taken; both are copies, so moving the elements does not
    // affect them.
    arguments.insert(arguments.begin(), {"/convert", "-password-stdin"});

    const ChildResult result = Run(arguments, c.password);
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(ConvertNotValidated)) << result.output;
    // A case whose concerns is "IN" expects the input path in the message; any other value expects
    // the output path.
    EXPECT_EQ("quorvel: " + (std::string(c.concerns) == "IN" ? in : out) + ": " + c.reason + "\n", result.errors);
    EXPECT_EQ(c.left, Names());
    EXPECT_EQ(input, ReadFileBytes(in));
    if (fs::exists(work / "out.pfx"))
    {
        EXPECT_EQ(before, ReadFile(work / "out.pfx"));
    }
}

// The shared cases and the platform's own run through the same test; the two prefixes keep their
// names apart.
INSTANTIATE_TEST_SUITE_P(Cases, QuorvelConvertFailureTest, ::testing::ValuesIn(FailureCases), FailureCaseName);
INSTANTIATE_TEST_SUITE_P(PlatformCases, QuorvelConvertFailureTest, ::testing::ValuesIn(PlatformFailureCases()),
                         FailureCaseName);

class QuorvelConvertUsageTest : public QuorvelConvertCaseTest, public ::testing::WithParamInterface<UsageCase>
{
};

// A command line or input that cannot be used answers 1 before anything is read or written.
TEST_P(QuorvelConvertUsageTest, AnswersOneAndWritesNothing)
{
    // Puts the input file in place; in.pfx must still be the sole name in the folder at the end.
    InOut(work);
    std::vector<std::string> arguments{"/convert"};
    for (const std::string& argument : GetParam().arguments)
    {
        // The folder's path is not known until the test runs, so the cases write "IN" and "OUT"
        // for the two files. {"IN", "x"} becomes /convert, the path of in.pfx, and "x".
        arguments.push_back(argument == "IN" ? In() : argument == "OUT" ? Out() : argument);
    }
    std::string input;
    for (const std::string& line : GetParam().inputLines)
    {
        // Each entry becomes a line of its own; a case without entries gives empty standard input.
        input += QuorvelProcess::Line(line);
    }
    // Calls quorvel directly, because the fixture's Run would send its argument as a single
    // password line.
    const ChildResult result = quorvel.Run(arguments, input);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("", result.output);
    EXPECT_EQ(GetParam().errors, result.errors);
    EXPECT_EQ((std::vector<std::string>{"in.pfx"}), Names());
}

INSTANTIATE_TEST_SUITE_P(Cases, QuorvelConvertUsageTest, ::testing::ValuesIn(UsageCases), UsageCaseName);

} // namespace
