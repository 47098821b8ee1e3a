/*
 * Holds the tables of /convert failures and command line mistakes, with the helpers that set up
 * their files and name their tests. A failure row's prepare function fills the given work folder
 * when called and returns the arguments; the rest of the row gives the password, the path the
 * message concerns, its reason and the names that remain. Every failure row here writes its input
 * as in.pfx through InOutOf, directly or by way of InOut.
 */
#include "Quorvel/ConvertCases.h"

#include "Quorvel/ConvertFixtures.h"
#include "Support/FileContents.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;
using namespace ConvertFixtures;
using namespace Pkcs12Fixtures;

namespace ConvertCases {

namespace {

Bytes RefusedBytes()
{
    return RefusedCases[0].make();
}

// Only in.pfx is written; out.pfx is just named, so it exists before the run only if a row creates
// it.
std::vector<std::string> InOutOf(const fs::path& work, const Bytes& bytes)
{
    Torvex::Test::WriteFile(work / "in.pfx", bytes);
    return {Shown(work / "in.pfx"), Shown(work / "out.pfx")};
}

} // namespace

// GoogleTest finds this by argument-dependent lookup and prints the name in place of its default
// output for the object.
void PrintTo(const FailureCase& failureCase, std::ostream* stream)
{
    *stream << failureCase.name;
}

std::string FailureCaseName(const ::testing::TestParamInfo<FailureCase>& info)
{
    return info.param.name;
}

std::string RefusedCaseName(const ::testing::TestParamInfo<RefusedCase>& info)
{
    return info.param.name;
}

std::string CarriedCaseName(const ::testing::TestParamInfo<CarriedCase>& info)
{
    return info.param.name;
}

void PrintTo(const UsageCase& usageCase, std::ostream* stream)
{
    *stream << usageCase.name;
}

std::string UsageCaseName(const ::testing::TestParamInfo<UsageCase>& info)
{
    return info.param.name;
}

std::string Shown(const fs::path& path)
{
    // make_preferred changes the path in place, hence the copy of the const argument.
    return fs::path(path).make_preferred().string();
}

std::vector<std::string> InOut(const fs::path& work)
{
    return InOutOf(work, RefusedBytes());
}

const std::vector<FailureCase> FailureCases = {
    {"WrongPassword", InOut, "Not-The-Password", "IN", "wrong password, or the file is damaged (integrity check failed)",
     {"in.pfx"}},
    {"Damaged",
     [](const fs::path& work) {
         Bytes bytes = RefusedBytes();
         // Cutting the file in half breaks its structure, so even the right password must give the
         // format message and not the one about a wrong password.
         bytes.resize(bytes.size() / 2);
         return InOutOf(work, bytes);
     },
     Password, "IN", "not a PKCS#12 file", {"in.pfx"}},
    {"NoKey",
     [](const fs::path& work) {
         ContainerLayout layout = Layout(Pbes2(NID_aes_256_cbc), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1);
         layout.withKey = false;
         return InOutOf(work, BuildContainer(layout));
     },
     Password, "IN", "holds no private key", {"in.pfx"}},
    // A part encrypted to a public key: the password does not open it, so a copy cannot carry it.
    {"EnvelopedPart", [](const fs::path& work) { return InOutOf(work, ContainerWithEnvelopedPart()); }, Password,
     "IN", "the copy would lose: a pkcs7-envelopedData part, which the password does not open", {"in.pfx"}},
    {"SameName",
     [](const fs::path& work) {
         // Called for its effect of writing in.pfx; the arguments it returns are replaced below.
         InOut(work);
         return std::vector<std::string>{Shown(work / "in.pfx"), Shown(work / "in.pfx")};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx"}},
    {"SameFileOtherSpelling",
     [](const fs::path& work) {
         InOut(work);
         // work/./in.pfx differs as text but names the same file, so comparing the two strings
         // would not be enough to catch it.
         return std::vector<std::string>{Shown(work / "in.pfx"), Shown(work / "." / "in.pfx")};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx"}},
    {"Exists",
     [](const fs::path& work) {
         // OUT has to exist before the run, and no -overwrite is given; the row expects out.pfx
         // among the names left.
         Torvex::Test::WriteFile(work / "out.pfx", std::string("keep me"));
         return InOut(work);
     },
     Password, "OUT", "exists already; give -overwrite to replace it", {"in.pfx", "out.pfx"}},
    // What is not a regular file is never replaced nor written to, even with -overwrite.
    {"Folder",
     [](const fs::path& work) {
         InOut(work);
         fs::create_directory(work / "folder");
         return std::vector<std::string>{"-overwrite", Shown(work / "in.pfx"), Shown(work / "folder")};
     },
     Password, "OUT", "is not a regular file (a folder)" + ReplaceAdvice, {"folder", "in.pfx"}},
};

// Rows about the form of the command line expect the usage text after the message.
// NewPasswordsDiffer and NoPassword fail on the passwords read and expect the message alone.
// NoNewPasswordLine supplies one line where two are needed, and also expects the usage text.
const std::vector<UsageCase> UsageCases = {
    // Without -password-stdin the passwords are read as at a console: the new one twice.
    {"NewPasswordsDiffer", {"-new-password", "IN", "OUT"}, {Password, "first", "second"},
     "quorvel: /convert: the new passwords differ\n"},
    {"NoNewPasswordLine", {"-password-stdin", "-new-password", "IN", "OUT"}, {Password},
     "quorvel: -password-stdin: standard input holds no second line with the new password\n" + Usage},
    {"NoPassword", {"IN", "OUT"}, {}, "quorvel: /convert: no password on standard input (an empty password is an "
                                      "empty line)\n"},
    {"PasswordOnCommandLine", {"IN", "OUT", Password}, {},
     "quorvel: /convert takes no password on the command line: give it on standard input (-password-stdin) or at "
     "the prompt\n" + Usage},
    {"NoOutput", {"-password-stdin", "IN"}, {Password},
     "quorvel: /convert needs the file to convert and the file to write\n" + Usage},
    {"WithValidate", {"/validate", "-password-stdin", "IN", "OUT"}, {Password},
     "quorvel: one command at a time: /validate, /validate-existing or /convert\n" + Usage},
};

} // namespace ConvertCases
