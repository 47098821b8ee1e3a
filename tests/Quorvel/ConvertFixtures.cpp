#include "ConvertFixtures.h"

#include "Pkcs12Summary.h"
#include "Crypto/OpenSslManager.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/pkcs12.h>

#include <memory>
#include <stdexcept>

using namespace Pkcs12Fixtures;

namespace ConvertFixtures {

ContainerLayout Layout(Protection key, Protection certificates, int macDigest)
{
    ContainerLayout layout;
    layout.key = key;
    layout.certificates = certificates;
    layout.macDigest = macDigest;
    layout.password = Password.c_str();
    layout.withIssuer = true;
    return layout;
}

Bytes NamedLegacyContainer()
{
    Torvex::Crypto::OpenSslManager::Instance().LoadLegacyProvider();
    const Identity& identity = Identity::Shared();
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> chain(
        sk_X509_new_null(), [](STACK_OF(X509)* stack) { sk_X509_free(stack); });
    sk_X509_push(chain.get(), identity.Issuer());
    std::unique_ptr<PKCS12, void (*)(PKCS12*)> container(
        PKCS12_create(Password.c_str(), "Site \xC3\xA9t\xC3\xA9", identity.LeafKey(), identity.Leaf(), chain.get(),
                      NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC, 2048, 2048, 0),
        PKCS12_free);
    if (container == nullptr)
    {
        throw std::runtime_error("fixture: PKCS12_create failed");
    }
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container.get(), &der);
    Bytes bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

void ExpectConvertedCopy(const Bytes& original, const Bytes& copy, const std::string& mac)
{
    const Pkcs12Summary before = SummarizePkcs12(original, Password);
    const Pkcs12Summary after = SummarizePkcs12(copy, Password);
    ASSERT_TRUE(before.opened) << before.problem;
    ASSERT_TRUE(after.opened) << after.problem;
    EXPECT_EQ(before.certificates, after.certificates);
    EXPECT_EQ(before.certificateAttributes, after.certificateAttributes);
    EXPECT_FALSE(after.publicKey.empty());
    EXPECT_EQ(before.publicKey, after.publicKey);
    EXPECT_EQ(before.keyAttributes, after.keyAttributes);
    const std::string written = "PBES2 AES-256-CBC hmacWithSHA256 salt 16 iterations 100000";
    EXPECT_EQ((std::vector<std::string>{written, written}), after.encryptions);
    EXPECT_EQ(mac, after.mac);
}

void PrintTo(const RefusedCase& refusedCase, std::ostream* stream)
{
    *stream << refusedCase.name;
}

const std::vector<RefusedCase> RefusedCases = {
    {"Rc2",
     [] {
         return BuildContainer(Layout(Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC),
                                      NID_sha1));
     },
     "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain"},
    {"Rc4",
     [] { return BuildContainer(Layout(Pbe(NID_pbe_WithSHA1And128BitRC4), Pbe(NID_pbe_WithSHA1And128BitRC4), NID_sha1)); },
     "FIPS mode refuses RC4 (certificate bag encryption); see -explain"},
    {"Des", [] { return BuildContainer(Layout(Pbes2(NID_des_cbc), Pbes2(NID_des_cbc), NID_sha256)); },
     "FIPS mode refuses DES-CBC (certificate bag encryption); see -explain"},
    {"Md5Mac", [] { return BuildContainer(Layout(Pbes2(NID_aes_256_cbc), Pbes2(NID_aes_256_cbc), NID_md5)); },
     "FIPS mode refuses MD5 (MAC); see -explain"},
    {"NamedRc2", NamedLegacyContainer, "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain"},
};

} // namespace ConvertFixtures
