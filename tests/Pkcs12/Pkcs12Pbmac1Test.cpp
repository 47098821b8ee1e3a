#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Pkcs12/ProtectionAlgorithm.h"

#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/OpenSslPointer.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Torvex::Pkcs12::Pkcs12Pbmac1;
using Torvex::Pkcs12::ProtectionAlgorithm;
using namespace Torvex::Test;

namespace {

const std::string Password = "Pbmac1-Passw0rd";

using Pkcs12Pointer = Torvex::Crypto::detail::OpenSslPkcs12Pointer;

Pkcs12Pointer Decode(const Pkcs12Fixtures::Bytes& der)
{
    const unsigned char* cursor = der.data();
    return Pkcs12Pointer(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
}

// An AES container (PBES2 bags) whose classic MAC is replaced by a PBMAC1 one.
Pkcs12Fixtures::Bytes MakePbmac1Container(const EVP_MD* digest, int saltLength, int iterations = 2048)
{
    Pkcs12Fixtures::ContainerLayout layout;
    layout.key = Pkcs12Fixtures::Pbes2(NID_aes_256_cbc);
    layout.certificates = Pkcs12Fixtures::Pbes2(NID_aes_256_cbc);
    layout.password = Password.c_str();
    const Pkcs12Pointer container = Decode(Pkcs12Fixtures::BuildContainer(layout));
    EXPECT_NE(nullptr, container);
    Pkcs12Pbmac1::Set(container.get(), Password.c_str(), static_cast<int>(Password.size()), iterations, saltLength,
                      digest);
    return Pkcs12Fixtures::Encode(container.get());
}

bool Verifies(const Pkcs12Fixtures::Bytes& der, const std::string& password)
{
    const Pkcs12Pointer container = Decode(der);
    const bool verified =
        container != nullptr && Pkcs12Pbmac1::Verify(container.get(), der.data(), static_cast<long>(der.size()),
                                                      ProtectionAlgorithm::DecodeMac(container.get()), password.c_str(),
                                                      static_cast<int>(password.size()));
    ERR_clear_error();
    return verified;
}

struct SetCase
{
    const char* name;
    const char* digest;
    int saltLength;
};

class Pkcs12Pbmac1SetTest : public ::testing::TestWithParam<SetCase>
{
};

// Each digest and salt length: the MAC verifies with the password only, the parameters read back
// as written, and the MacData's own digest identifier is PBMAC1's.
TEST_P(Pkcs12Pbmac1SetTest, WritesAMacThatVerifiesWithThePasswordOnly)
{
    const SetCase& c = GetParam();
    const EVP_MD* digest = EVP_get_digestbyname(c.digest);
    ASSERT_NE(nullptr, digest);
    const Pkcs12Fixtures::Bytes der = MakePbmac1Container(digest, c.saltLength, 1500);

    EXPECT_TRUE(Verifies(der, Password));
    EXPECT_FALSE(Verifies(der, Password + "x"));
    EXPECT_FALSE(Verifies(der, ""));

    const Pkcs12Pointer container = Decode(der);
    const ProtectionAlgorithm parameters = ProtectionAlgorithm::DecodeMac(container.get());
    ASSERT_EQ(ProtectionAlgorithm::Kind::Pbmac1, parameters.kind);
    EXPECT_EQ(EVP_MD_get_type(digest), parameters.digest);
    EXPECT_EQ(EVP_MD_get_type(digest), parameters.prfDigest);
    EXPECT_EQ(static_cast<std::size_t>(c.saltLength), parameters.salt.size());
    EXPECT_EQ(1500, parameters.iterations);
    EXPECT_EQ(EVP_MD_get_size(digest), parameters.keyLength);
}

const SetCase SetCases[] = {
    {"Sha1Salt16", "SHA1", 16},        {"Sha256Salt0", "SHA256", 0},     {"Sha256Salt8", "SHA256", 8},
    {"Sha256Salt16", "SHA256", 16},    {"Sha256Salt64", "SHA256", 64},   {"Sha384Salt16", "SHA384", 16},
    {"Sha512Salt16", "SHA512", 16},    {"Sha3_256Salt16", "SHA3-256", 16},
};

INSTANTIATE_TEST_SUITE_P(Digests, Pkcs12Pbmac1SetTest, ::testing::ValuesIn(SetCases),
                         [](const ::testing::TestParamInfo<SetCase>& param) { return std::string(param.param.name); });

// A byte changed anywhere in the authenticated safe, the MAC value or the PBMAC1 parameters
// (salt, count, key length, digests) leaves a MAC that does not verify or does not decode.
TEST(Pkcs12Pbmac1Test, ChangedBytesDoNotVerify)
{
    const Pkcs12Fixtures::Bytes der = MakePbmac1Container(EVP_sha256(), 16);
    ASSERT_TRUE(Verifies(der, Password));
    // The MacData's own salt and count, the last 22 bytes (16 + 2, 2 + 2), are not used by PBMAC1;
    // nor is the NULL parameter (05 00) of an HMAC identifier.
    std::size_t checked = 0;
    for (std::size_t offset = 40; offset + 22 < der.size(); offset += 3)
    {
        if (der[offset] == 0x05 && der[offset + 1] == 0x00)
        {
            continue;
        }
        Pkcs12Fixtures::Bytes changed = der;
        changed[offset] ^= 0x01;
        EXPECT_FALSE(Verifies(changed, Password)) << "byte " << offset;
        ++checked;
    }
    EXPECT_LT(500u, checked);
}

// A key length outside 20..64 bytes is refused, as RFC 9579 asks, even when the MAC matches.
TEST(Pkcs12Pbmac1Test, RefusesKeysShorterThan20Bytes)
{
    const Pkcs12Fixtures::Bytes der = MakePbmac1Container(EVP_sha1(), 16);
    ASSERT_TRUE(Verifies(der, Password));
    // SHA-1's 20-byte key is the shortest allowed: the length field's byte 0x14 becomes 0x13.
    Pkcs12Fixtures::Bytes changed = der;
    std::size_t found = 0;
    for (std::size_t i = 0; i + 2 < changed.size(); ++i)
    {
        if (changed[i] == 0x02 && changed[i + 1] == 0x01 && changed[i + 2] == 0x14)
        {
            changed[i + 2] = 0x13;
            ++found;
        }
    }
    ASSERT_EQ(1u, found);
    EXPECT_FALSE(Verifies(changed, Password));
}

// Set's output as OpenSSL 3.5 reads it: its command line verifies the MAC, and the FIPS-only
// reference program opens the file. Runs where scripts/fips140-3-compare.sh names the reference.
TEST(Pkcs12Pbmac1ReferenceTest, OpenSsl35VerifiesWhatSetWrites)
{
    const char* prefix = std::getenv("QUORVEL_FIPS_REFERENCE");
    if (prefix == nullptr || *prefix == '\0')
    {
        GTEST_SKIP() << "QUORVEL_FIPS_REFERENCE names no OpenSSL 3.5 reference (scripts/fips-reference.sh)";
    }
    const TestFolder folder;
    const std::string config = folder.WriteFile("empty.cnf", "").string();
    for (const SetCase& c : SetCases)
    {
        const Pkcs12Fixtures::Bytes der = MakePbmac1Container(EVP_get_digestbyname(c.digest), c.saltLength);
        const std::string file =
            folder.WriteFile(std::string(c.name) + ".p12", std::string(der.begin(), der.end())).string();
        const ChildResult verified =
            RunChild(std::string(prefix) + "/bin/openssl",
                     {"pkcs12", "-in", file, "-noout", "-passin", "pass:" + Password}, ChildOptions{{{"OPENSSL_CONF", config}}, ""});
        EXPECT_EQ(0, verified.exitCode) << c.name << ": " << verified.errors;
        const ChildResult opened = RunChild(std::string(prefix) + "/bin/fips-open",
                                            {std::string(prefix) + "/ssl/openssl-fips-only.cnf", file, Password});
        EXPECT_EQ("0\n", opened.output) << c.name << ": " << opened.errors;
        const ChildResult wrong = RunChild(std::string(prefix) + "/bin/fips-open",
                                           {std::string(prefix) + "/ssl/openssl-fips-only.cnf", file, "wrong"});
        EXPECT_EQ("2\n", wrong.output) << c.name;
    }
}

} // namespace
