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

std::vector<std::string> InOutOf(const fs::path& work, const Bytes& bytes)
{
    Torvex::Test::WriteFile(work / "in.pfx", bytes);
    return {Shown(work / "in.pfx"), Shown(work / "out.pfx")};
}

} // namespace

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

std::string Shown(const fs::path& path)
{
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
         InOut(work);
         return std::vector<std::string>{Shown(work / "in.pfx"), Shown(work / "in.pfx")};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx"}},
    {"SameFileOtherSpelling",
     [](const fs::path& work) {
         InOut(work);
         return std::vector<std::string>{Shown(work / "in.pfx"), Shown(work / "." / "in.pfx")};
     },
     Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx"}},
    {"Exists",
     [](const fs::path& work) {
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

} // namespace ConvertCases
