// quorvel -fips140-3 end to end: containers made in-process (PBMAC1 MACs by Pkcs12Pbmac1::Set),
// so that neither an OpenSSL 3.5 reference nor its command line is needed. What OpenSSL 3.5's
// FIPS provider itself answers is measured by scripts/fips140-3-compare.sh.
#include "Support/BuildFile.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/OpenSslPointer.h"
#include "Crypto/Pkcs12Fixtures.h"
#include "Pkcs12/Pkcs12Pbmac1.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Torvex::Test;
using namespace Pkcs12Fixtures;
using Torvex::Pkcs12::Pkcs12Pbmac1;

namespace {

// Both makes the containers and opens them. Aes() locks the bags with it and WithPbmac1 keys the
// MAC with it, so the two have to stay the same string.
const std::string Password = "Fips140-3-Passw0rd";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotCompliant1403 = "Certificate is not FIPS 140-3 compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

// The layout's container with its classic MAC replaced by PBMAC1 (HMAC and PRF `digest`).
Bytes WithPbmac1(const ContainerLayout& layout, int saltLength, int iterations, const EVP_MD* digest = EVP_sha256())
{
    // BuildContainer writes a classic MAC first. The bags keep the encryption the layout asked
    // for; just the MAC is exchanged below.
    const Bytes der = BuildContainer(layout);
    // d2i_PKCS12 moves the pointer it is given, so it gets a copy and not the start of the buffer
    // itself.
    const unsigned char* cursor = der.data();
    const Torvex::Crypto::detail::OpenSslPkcs12Pointer container(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    // The MAC takes the file's constant and not layout.password. A layout with another password
    // would give a file whose bags and MAC need different ones.
    Pkcs12Pbmac1::Set(container.get(), Password.c_str(), static_cast<int>(Password.size()), iterations, saltLength,
                      digest);
    return Encode(container.get());
}

// The baseline that the fixtures start from: both bags under PBES2 with AES-256. Each variant
// changes a copy in one respect, so that a refusal can be traced to that change.
ContainerLayout Aes()
{
    ContainerLayout layout;
    layout.key = Pbes2(NID_aes_256_cbc);
    layout.certificates = Pbes2(NID_aes_256_cbc);
    // A bare pointer into the constant, which lives as long as the program, so the layout may be
    // copied and returned freely.
    layout.password = Password.c_str();
    return layout;
}

class QuorvelFips1403Test : public ::testing::Test
{
protected:
    // Static, so the containers are made once for a suite and not for each test. The parameterised
    // suite below inherits the set-up and tear-down, and so fills and empties this same pointer
    // for its own run.
    static std::unique_ptr<TestFolder> fixtures;

    static void SetUpTestSuite()
    {
        fixtures = std::make_unique<TestFolder>();
        const auto write = [](const std::string& name, const Bytes& bytes) {
            WriteFile(fixtures->Path() / name, bytes);
        };
        write("pbmac1-aes.pfx", WithPbmac1(Aes(), 16, 2048));
        write("classic-aes.pfx", BuildContainer(Aes()));
        Bytes changed = WithPbmac1(Aes(), 16, 2048);
        // Flips the lowest bit of the middle byte. The length stays as it was, and the MAC no
        // longer fits what it covers.
        changed[changed.size() / 2] ^= 0x01;
        write("pbmac1-changed.pfx", changed);
        // Half of the 16 bytes from which a PBKDF2 salt counts as approved; the file is still
        // expected to open.
        write("pbmac1-salt8.pfx", WithPbmac1(Aes(), 8, 2048));
        ContainerLayout few = Aes();
        // One below the limit of 1000, in both bags and in the MAC, so every PBKDF2 use of this
        // file falls short.
        few.key = WithIterations(few.key, 999);
        few.certificates = WithIterations(few.certificates, 999);
        write("pbmac1-count999.pfx", WithPbmac1(few, 16, 999));
        ContainerLayout tripleDes = Aes();
        // The key bag alone gets the PKCS#12 scheme. The certificates stay under AES, so the
        // message has to name the key bag; the Camellia file does the reverse for the certificate
        // bag.
        tripleDes.key = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
        write("pbmac1-pbe-3des.pfx", WithPbmac1(tripleDes, 16, 2048));
        ContainerLayout camellia = Aes();
        camellia.certificates = Pbes2(NID_camellia_256_cbc);
        write("pbmac1-camellia.pfx", WithPbmac1(camellia, 16, 2048));
        // HMAC with MD5 yields a key of 16 bytes, under the 20 that the expected message gives as
        // the least.
        write("pbmac1-md5.pfx", WithPbmac1(Aes(), 16, 2048, EVP_md5()));
        write("pbmac1-sha3.pfx", WithPbmac1(Aes(), 16, 2048, EVP_sha3_512()));
        ContainerLayout noMac = Aes();
        noMac.macDigest = NID_undef;
        write("nomac-aes.pfx", BuildContainer(noMac));
    }

    static void TearDownTestSuite() { fixtures.reset(); }

    static std::string Fixture(const std::string& name)
    {
        // The same string goes to the program as an argument and into the expected error text, so
        // its separators are brought to the platform's form once, here.
        return (fixtures->Path() / name).make_preferred().string();
    }

    // The streams with Windows' line ends made plain.
    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input = std::string()) const
    {
        // The configuration variable names a file in the test's own folder, which keeps the
        // settings of the user who runs the tests out of the result.
        ChildResult result = RunChild(BuildFile(QUORVEL_PROGRAM), arguments,
                                      ChildOptions{{{"TORVEX_CONFIG", (home.Path() / "torvex.conf").string()}}, input});
        for (std::string* text : {&result.output, &result.errors})
        {
            text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
        }
        return result;
    }

    // GoogleTest builds a new fixture object for each test, so each has a folder of its own,
    // unlike the shared containers.
    const TestFolder home;
};

std::unique_ptr<TestFolder> QuorvelFips1403Test::fixtures;

// One run of the program. The reason has three states: a text must match standard error exactly,
// "" demands an empty standard error, and nullptr leaves it unchecked, as for the changed byte.
struct Fips1403Case
{
    const char* name;
    const char* file;
    std::string password;
    int exitCode;
    const char* reason;   // after "quorvel: <file>: " on standard error; "" for none
    const char* explain;  // a line that -explain prints; "" to check none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const Fips1403Case& c, std::ostream* stream)
{
    *stream << c.name;
}

// The file names must be ones that SetUpTestSuite writes. Password is defined further up in the
// same file and is therefore initialised before these rows copy it. A use that is allowed but not
// approved still expects exit code 0; just the explanation tells the difference.
const Fips1403Case Fips1403Cases[] = {
    {"Pbmac1WithAesOpens", "pbmac1-aes.pfx", Password, 0, "",
     "MAC: PBMAC1 (HMAC with SHA256, PBKDF2 with SHA256): allowed in FIPS mode\n"},
    {"ExplainNamesTheKeyType", "pbmac1-aes.pfx", Password, 0, "", "private key: rsaEncryption: allowed in FIPS mode\n"},
    {"ClassicMacIsRefusedForItsKeyDerivation", "classic-aes.pfx", Password, 1,
     "FIPS mode refuses PKCS12KDF (MAC); see -explain", "MAC: SHA256 (key from PKCS12KDF): refused in FIPS mode\n"},
    // Refused, but the file does not open with that password anywhere: nothing to convert.
    {"ClassicMacWithAWrongPasswordIsNotValidated", "classic-aes.pfx", "wrong", 2,
     "wrong password, or the file is damaged (integrity check failed)",
     "MAC: SHA256 (key from PKCS12KDF): refused in FIPS mode\n"},
    {"Pbmac1WithAWrongPasswordDoesNotVerify", "pbmac1-aes.pfx", "wrong", 2,
     "wrong password, or the file is damaged (integrity check failed)", ""},
    {"Pbmac1OverAChangedByteDoesNotVerify", "pbmac1-changed.pfx", Password, 2, nullptr, ""},
    {"ShortPbkdf2SaltOpensButIsNotApproved", "pbmac1-salt8.pfx", Password, 0, "",
     "MAC: PBMAC1 (HMAC with SHA256, PBKDF2 with SHA256): allowed in FIPS mode, not approved "
     "(PBKDF2 salt of 8 bytes, under 16)\n"},
    {"FewPbkdf2IterationsOpenButAreNotApproved", "pbmac1-count999.pfx", Password, 0, "",
     "PBKDF2 count of 999, under 1000)\n"},
    {"Pkcs12PbeSchemeIsRefused", "pbmac1-pbe-3des.pfx", Password, 1,
     "FIPS mode refuses PBE-SHA1-3DES (key bag encryption); see -explain",
     "key bag encryption: pbeWithSHA1And3-KeyTripleDES-CBC: refused in FIPS mode\n"},
    {"CipherOutsideTheProviderIsRefused", "pbmac1-camellia.pfx", Password, 1,
     "FIPS mode refuses CAMELLIA-256-CBC (certificate bag encryption); see -explain", ""},
    // MD5 is refused, and its 16-byte key is one that OpenSSL 3.5 takes nowhere.
    {"Pbmac1WithAKeyUnder20BytesIsNotValidated", "pbmac1-md5.pfx", Password, 2,
     "its PBMAC1 MAC asks for a key of 16 bytes, outside the 20 to 64 that RFC 9579 allows",
     "MAC: PBMAC1 (HMAC with MD5, PBKDF2 with MD5): refused in FIPS mode\n"},
    {"Pbmac1WithSha3Opens", "pbmac1-sha3.pfx", Password, 0, "", ""},
    {"NoMacIsReadAsItIs", "nomac-aes.pfx", Password, 0, "", "MAC: none: allowed in FIPS mode\n"},
};

// WithParamInterface and not TestWithParam, since the base already derives from ::testing::Test
// and a second copy of that class would make the type ambiguous.
class QuorvelFips1403CaseTest : public QuorvelFips1403Test, public ::testing::WithParamInterface<Fips1403Case>
{
};

TEST_P(QuorvelFips1403CaseTest, AnswersAsOpenSsl35sFipsProvider)
{
    const Fips1403Case& c = GetParam();
    const std::string file = Fixture(c.file);
    // One run yields the exit code, the result line and the explanation, so the three are known to
    // belong together.
    const ChildResult result = Run({"/validate", "-fips140-3", "-explain", file, c.password});
    EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
    const std::string resultLine = c.exitCode == 0 ? Compliant : c.exitCode == 1 ? NotCompliant1403 : NotValidated;
    EXPECT_NE(std::string::npos, result.output.find(resultLine)) << result.output;
    // Has to come before the std::string below, which may not be built from a null pointer.
    if (c.reason != nullptr)
    {
        const std::string expected =
            std::string(c.reason).empty() ? std::string() : "quorvel: " + file + ": " + c.reason + "\n";
        EXPECT_EQ(expected, result.errors);
    }
    if (*c.explain != '\0')
    {
        EXPECT_NE(std::string::npos, result.output.find(c.explain)) << result.output;
    }
}

// GoogleTest accepts letters, digits and underscores in these names and wants each to be unique,
// so a new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Containers, QuorvelFips1403CaseTest, ::testing::ValuesIn(Fips1403Cases),
                         [](const ::testing::TestParamInfo<Fips1403Case>& param) { return std::string(param.param.name); });

// Without the option the answer stays the FIPS 140-2 one: PBMAC1 is unknown there, a classic
// AES file is compliant.
TEST_F(QuorvelFips1403Test, DefaultStaysTheFips1402Answer)
{
    const ChildResult pbmac1 = Run({"/validate", Fixture("pbmac1-aes.pfx"), Password});
    EXPECT_EQ(2, pbmac1.exitCode);
    EXPECT_NE(std::string::npos, pbmac1.errors.find("uses a MAC digest that FIPS mode does not know (PBMAC1)"))
        << pbmac1.errors;
    const ChildResult classic = Run({"/validate", Fixture("classic-aes.pfx"), Password});
    EXPECT_EQ(0, classic.exitCode) << classic.errors;
    // Exit code 2 here against 1 under -fips140-3. The 140-2 answer accepts the triple DES scheme
    // itself, so it is the PBMAC1 MAC that stops this file.
    const ChildResult refused = Run({"/validate", Fixture("pbmac1-pbe-3des.pfx"), Password});
    EXPECT_EQ(2, refused.exitCode);
}

// A PBMAC1 file refused for its bags converts (OpenSSL 3.0 cannot verify that MAC; our code does),
// and one whose MAC does not verify leaves nothing behind.
TEST_F(QuorvelFips1403Test, ConvertsAFileWhoseMacIsPbmac1)
{
    // Apart from the home folder, so that the count at the end sees nothing but what the
    // conversions leave.
    const TestFolder work;
    const std::string out = (work.Path() / "out.pfx").make_preferred().string();
    const ChildResult converted =
        Run({"/convert", "-fips140-3", "-password-stdin", Fixture("pbmac1-pbe-3des.pfx"), out}, Password + "\n");
    EXPECT_EQ(0, converted.exitCode) << converted.output << converted.errors;
    // Validating the output under the same option shows that bags and MAC were both replaced: a
    // triple DES key bag or a classic MAC would give 1.
    const ChildResult validated = Run({"/validate", "-fips140-3", out, Password});
    EXPECT_EQ(0, validated.exitCode) << validated.errors;

    const std::string other = (work.Path() / "other.pfx").make_preferred().string();
    const ChildResult damaged =
        Run({"/convert", "-fips140-3", "-password-stdin", Fixture("pbmac1-changed.pfx"), other}, Password + "\n");
    EXPECT_EQ(2, damaged.exitCode) << damaged.output;
    EXPECT_FALSE(boost::filesystem::exists(other));
    // The one entry is out.pfx from the first conversion. A temporary file left by the failed one
    // would make it two.
    EXPECT_EQ(1, std::distance(boost::filesystem::directory_iterator(work.Path()), {}));
}

// -json: the 140-3 result text, and an unapproved use says why under "notApprovedBecause".
TEST_F(QuorvelFips1403Test, JsonNamesTheStandardAndWhatIsNotApproved)
{
    // The option is spelled with a slash here and with a dash in the second run, so both forms are
    // covered.
    const ChildResult refused = Run({"/validate", "/fips140-3", "-json", Fixture("classic-aes.pfx"), Password});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.output.find("\"resultText\":\"Certificate is not FIPS 140-3 compliant\""))
        << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("\"reason\":\"FIPS mode refuses PKCS12KDF (MAC); see -explain\""))
        << refused.output;

    // The expected text is one unbroken piece of JSON, so it also fixes the order of the three
    // keys and the absence of blanks between them.
    const ChildResult unapproved =
        Run({"/validate", "-fips140-3", "-json", "-explain", Fixture("pbmac1-salt8.pfx"), Password});
    EXPECT_EQ(0, unapproved.exitCode);
    EXPECT_NE(std::string::npos,
              unapproved.output.find("\"notApprovedBecause\":\"PBKDF2 salt of 8 bytes, under 16\",\"use\":\"MAC\","
                                     "\"verdict\":\"notApproved\""))
        << unapproved.output;
}

} // namespace
