#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/KeyFacts.h"
#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Pkcs12/ProtectionAlgorithm.h"

#include "Crypto/FipsMode.h"
#include "Crypto/OpenSslManager.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/params.h>
#include <openssl/pkcs12.h>

#include <functional>
#include <string>
#include <vector>

namespace FipsPolicyTests {

using Torvex::Pkcs12::FipsPolicy;
using Torvex::Pkcs12::Judgement;
using Torvex::Pkcs12::KeyFacts;
using Torvex::Pkcs12::ProtectionAlgorithm;
using Torvex::Crypto::FipsAlgorithmUse;
using Torvex::Crypto::FipsMode;
using Torvex::Crypto::FipsStandard;
using Verdict = Judgement::Verdict;
using namespace Pkcs12Fixtures;

const FipsPolicy& Fips1402()
{
    return FipsPolicy::For(FipsStandard::Fips1402);
}

const FipsPolicy& Fips1403()
{
    return FipsPolicy::For(FipsStandard::Fips1403);
}

// What a policy should say: the verdict, and for a refusal or an unknown algorithm the name that
// the reason gives; for the other verdicts words that `why` holds (nullptr: not checked).
struct Expected
{
    Verdict verdict;
    const char* name;
};

Expected Allowed()
{
    return {Verdict::Allowed, nullptr};
}

Expected Refused(const char* name)
{
    return {Verdict::Refused, name};
}

Expected Unsupported(const char* name)
{
    return {Verdict::Unsupported, name};
}

Expected Unopenable(const char* why)
{
    return {Verdict::Unopenable, why};
}

Expected NotApproved(const char* why)
{
    return {Verdict::NotApproved, why};
}

const char* VerdictName(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::Allowed:
        return "allowed";
    case Verdict::NotApproved:
        return "not approved";
    case Verdict::Refused:
        return "refused";
    case Verdict::Unsupported:
        return "unsupported";
    case Verdict::Unopenable:
        return "unopenable";
    }
    return "?";
}

void Check(const Expected& expected, const Judgement& judgement, FipsAlgorithmUse use)
{
    EXPECT_STREQ(VerdictName(expected.verdict), VerdictName(judgement.verdict))
        << judgement.algorithm << ": " << judgement.refused << " " << judgement.why;
    EXPECT_EQ(static_cast<int>(use), static_cast<int>(judgement.use));
    EXPECT_FALSE(judgement.algorithm.empty());
    if (expected.name == nullptr)
    {
        return;
    }
    if (expected.verdict == Verdict::Refused || expected.verdict == Verdict::Unsupported)
    {
        EXPECT_EQ(expected.name, judgement.refused);
    }
    else
    {
        EXPECT_EQ(expected.name, judgement.why);
    }
}

class FipsPolicyTest : public ::testing::Test
{
protected:
    // DES and RC2 identifiers are made with the library's legacy ciphers. A policy makes no
    // promise about the error queue (the walk keeps it): it is emptied after each test.
    void SetUp() override { Torvex::Crypto::OpenSslManager::Instance().LoadLegacyProvider(); }
    void TearDown() override { ERR_clear_error(); }
};

// The MAC of a container whose MacData names `nid` as its digest.
ProtectionAlgorithm MacNamed(int nid)
{
    static const Bytes der = BuildContainer(ContainerLayout());
    const unsigned char* cursor = der.data();
    const Torvex::Crypto::detail::OpenSslPkcs12Pointer container(
        d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    const X509_ALGOR* algorithm = nullptr;
    PKCS12_get0_mac(nullptr, &algorithm, nullptr, nullptr, container.get());
    // The MAC data is handed out read-only; it is renamed in place on purpose.
    X509_ALGOR_set0(const_cast<X509_ALGOR*>(algorithm), OBJ_nid2obj(nid), V_ASN1_NULL, nullptr);
    return ProtectionAlgorithm::DecodeMac(container.get());
}

// A PBMAC1 MAC with HMAC and PBKDF2 over `digest`.
ProtectionAlgorithm Pbmac1Mac(const EVP_MD* digest, int saltLength, int iterations)
{
    const Bytes der = BuildContainer(ContainerLayout());
    const unsigned char* cursor = der.data();
    const Torvex::Crypto::detail::OpenSslPkcs12Pointer container(
        d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    Torvex::Pkcs12::Pkcs12Pbmac1::Set(container.get(), "", 0, iterations, saltLength, digest);
    return ProtectionAlgorithm::DecodeMac(container.get());
}

// OpenSSL 1.0.2 looked the MAC's identifier up by name, among the digests and the signature
// algorithms each digest was registered with: an alias stands for its digest.
TEST_F(FipsPolicyTest, Fips1402JudgesTheMacDigestByItsIdentifier)
{
    struct Case
    {
        int identifier;
        Expected expected;
    };
    const Case cases[] = {
        {NID_sha1, Allowed()},
        {NID_sha256, Allowed()},
        {NID_sha512, Allowed()},
        {NID_sha1WithRSAEncryption, Allowed()},
        {NID_sha1WithRSA, Allowed()},
        {NID_sha224WithRSAEncryption, Allowed()},
        {NID_sha256WithRSAEncryption, Allowed()},
        {NID_sha384WithRSAEncryption, Allowed()},
        {NID_md5, Refused("MD5")},
        {NID_md5WithRSAEncryption, Refused("MD5")},
        {NID_md4WithRSAEncryption, Refused("MD4")},
        {NID_shaWithRSAEncryption, Refused("SHA")},
        {NID_ripemd160WithRSA, Refused("RIPEMD160")},
        // The DSA and ECDSA names stood for digest objects of their own, which the module refused.
        {NID_dsaWithSHA1, Refused("DSA-SHA1")},
        {NID_dsaWithSHA1_2, Refused("DSA-SHA1")},
        {NID_ecdsa_with_SHA1, Refused("ecdsa-with-SHA1")},
        {NID_md2, Unsupported("MD2")},
        {NID_md2WithRSAEncryption, Unsupported("MD2")},
        {NID_sha512_256, Unsupported("SHA512-256")},
        {NID_sha3_256, Unsupported("SHA3-256")},
        {NID_ecdsa_with_SHA256, Unsupported("ecdsa-with-SHA256")},
        {NID_rsaEncryption, Unsupported("rsaEncryption")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(OBJ_nid2ln(c.identifier));
        const Judgement judgement = Fips1402().JudgeMac(MacNamed(c.identifier));
        Check(c.expected, judgement, FipsAlgorithmUse::Mac);
        if (judgement.verdict == Verdict::Unsupported)
        {
            EXPECT_NE(std::string::npos, judgement.why.find("uses a MAC digest that FIPS mode does not know"))
                << judgement.why;
        }
        EXPECT_EQ(Verdict::Allowed, FipsPolicy::Unrestricted().JudgeMac(MacNamed(c.identifier)).verdict);
    }
}

// 140-2 verified a MAC first and knew no PBMAC1; 140-3 has no PKCS#12 key derivation for the
// classic MAC, and takes PBMAC1 and a file without a MAC.
TEST_F(FipsPolicyTest, MacsUnderEachStandard)
{
    struct Case
    {
        const char* name;
        std::function<ProtectionAlgorithm()> make;
        Expected fips1402;
        Expected fips1403;
    };
    const Case cases[] = {
        {"classic SHA-256", [] { return MacNamed(NID_sha256); }, Allowed(), Refused("PKCS12KDF")},
        {"classic SHA-1", [] { return MacNamed(NID_sha1); }, Allowed(), Refused("PKCS12KDF")},
        {"PBMAC1 SHA-256, 16-byte salt", [] { return Pbmac1Mac(EVP_sha256(), 16, 2048); }, Unsupported("PBMAC1"),
         Allowed()},
        {"PBMAC1 SHA3-256", [] { return Pbmac1Mac(EVP_sha3_256(), 16, 2048); }, Unsupported("PBMAC1"), Allowed()},
        {"PBMAC1 SHA-256, 8-byte salt", [] { return Pbmac1Mac(EVP_sha256(), 8, 2048); }, Unsupported("PBMAC1"),
         NotApproved("PBKDF2 salt of 8 bytes, under 16")},
        {"no MAC",
         [] {
             ContainerLayout layout;
             layout.macDigest = NID_undef;
             const Bytes der = BuildContainer(layout);
             const unsigned char* cursor = der.data();
             const Torvex::Crypto::detail::OpenSslPkcs12Pointer container(
                 d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
             return ProtectionAlgorithm::DecodeMac(container.get());
         },
         {Verdict::Unsupported, nullptr}, Allowed()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProtectionAlgorithm mac = c.make();
        Check(c.fips1402, Fips1402().JudgeMac(mac), FipsAlgorithmUse::Mac);
        const Judgement fips1403 = Fips1403().JudgeMac(mac);
        Check(c.fips1403, fips1403, FipsAlgorithmUse::Mac);
        if (fips1403.verdict == Verdict::Refused)
        {
            EXPECT_EQ(FipsMode::Pkcs12KeyDerivation, fips1403.refusedNid);
        }
    }
}

struct EncryptionCase
{
    const char* name;
    std::function<OpenSslAlgorithmPointer()> make;
    Expected fips1402;
    Expected fips1403;
};

// Each module checks a scheme's algorithms as its library used them: 1.0.2 looked both up before
// using either (an unknown one fails first), then the derivation digest before the cipher, and a
// PBES2 cipher before its PRF. 140-3 has neither the PKCS#12 key derivation nor PBKDF1, so every
// such scheme is refused as a whole. Approved PBES2 rows use a 16-byte salt and 2048 iterations.
TEST_F(FipsPolicyTest, EncryptionSchemesInTheOrderOfUse)
{
    const auto pbe = [](int scheme) { return [scheme] { return PbeIdentifier(scheme, 2048, 8); }; };
    const auto pbes2 = [](int cipher, int prf) {
        return [cipher, prf] { return Pbes2Identifier(cipher, prf, 2048, 16); };
    };
    const auto labelled = [](int cipher, int prf) {
        return [cipher, prf] { return Relabelled(Pbes2Identifier(NID_aes_256_cbc, prf, 2048, 16), cipher); };
    };
    const EncryptionCase cases[] = {
        {"PKCS#12 triple DES", pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), Allowed(), Refused("PBE-SHA1-3DES")},
        {"PKCS#12 two-key triple DES", pbe(NID_pbe_WithSHA1And2_Key_TripleDES_CBC), Refused("DES-EDE-CBC"),
         Refused("PBE-SHA1-2DES")},
        {"PKCS#12 RC2-40", pbe(NID_pbe_WithSHA1And40BitRC2_CBC), Refused("RC2-40-CBC"), Refused("PBE-SHA1-RC2-40")},
        {"PKCS#12 RC2-128", pbe(NID_pbe_WithSHA1And128BitRC2_CBC), Refused("RC2-CBC"), Refused("PBE-SHA1-RC2-128")},
        {"PKCS#12 40-bit RC4", pbe(NID_pbe_WithSHA1And40BitRC4), Refused("RC4-40"), Refused("PBE-SHA1-RC4-40")},
        {"PKCS#5 MD5 and DES: the digest before the cipher", pbe(NID_pbeWithMD5AndDES_CBC), Refused("MD5"),
         Refused("PBE-MD5-DES")},
        {"PKCS#5 SHA-1 and DES", pbe(NID_pbeWithSHA1AndDES_CBC), Refused("DES-CBC"), Refused("PBE-SHA1-DES")},
        // OpenSSL has no MD2: unknown under both, before the refused DES.
        {"PKCS#5 MD2 and DES: the unknown digest before the refused cipher", pbe(NID_pbeWithMD2AndDES_CBC),
         Unsupported("MD2"), Unsupported("MD2")},
        {"PBES2 AES-256 with hmacWithSHA256", pbes2(NID_aes_256_cbc, NID_hmacWithSHA256), Allowed(), Allowed()},
        {"PBES2 AES-128 with hmacWithSHA512", pbes2(NID_aes_128_cbc, NID_hmacWithSHA512), Allowed(), Allowed()},
        {"PBES2 triple DES with hmacWithSHA1", pbes2(NID_des_ede3_cbc, NID_hmacWithSHA1), Allowed(), Allowed()},
        {"PBES2 AES with hmacWithMD5", pbes2(NID_aes_256_cbc, NID_hmacWithMD5), Refused("MD5"), Refused("MD5")},
        {"PBES2 DES with hmacWithMD5: the cipher first", pbes2(NID_des_cbc, NID_hmacWithMD5), Refused("DES-CBC"),
         Refused("DES-CBC")},
        {"PBES2 RC5 with hmacWithMD5: the unknown cipher before the refused digest",
         labelled(NID_rc5_cbc, NID_hmacWithMD5), Unsupported("RC5-CBC"), Unsupported("RC5-CBC")},
        {"PBES2 ARIA with hmacWithMD5", pbes2(NID_aria_128_cbc, NID_hmacWithMD5), Unsupported("ARIA-128-CBC"),
         Refused("ARIA-128-CBC")},
        {"PBES2 AES with hmacWithSHA512-256", pbes2(NID_aes_256_cbc, NID_hmacWithSHA512_256),
         Unsupported("SHA512-256"), Allowed()},
        {"PBES2 AES with hmacWithSHA3-256", pbes2(NID_aes_256_cbc, NID_hmac_sha3_256), Unsupported("SHA3-256"),
         Allowed()},
        {"PBES2 with scrypt", [] { return ScryptIdentifier(NID_aes_256_cbc, 16, 1024, 8, 1); },
         Unsupported("id-scrypt"), Refused("id-scrypt")},
        // 1.0.2's AES key wrap carried no FIPS flag; key wrap with padding came with 1.1.0.
        {"PBES2 AES-256 key wrap", labelled(NID_id_aes256_wrap, NID_hmacWithSHA256), Refused("id-aes256-wrap"),
         Allowed()},
        {"PBES2 AES-256 key wrap with padding", labelled(NID_id_aes256_wrap_pad, NID_hmacWithSHA256),
         Unsupported("id-aes256-wrap-pad"), Allowed()},
        {"a cipher where a scheme belongs", [] { return BareIdentifier(NID_aes_256_cbc); },
         Unsupported("aes-256-cbc"), Unsupported("aes-256-cbc")},
        {"PBES2 without parameters", [] { return BareIdentifier(NID_pbes2); },
         Unopenable("cannot be opened as a PKCS#12 file: its key bag encryption parameters do not decode"),
         Unopenable("cannot be opened as a PKCS#12 file: its key bag encryption parameters do not decode")},
    };
    for (const EncryptionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const OpenSslAlgorithmPointer identifier = c.make();
        ASSERT_NE(nullptr, identifier);
        const ProtectionAlgorithm algorithm = ProtectionAlgorithm::Decode(identifier.get());
        {
            SCOPED_TRACE("FIPS 140-2");
            Check(c.fips1402, Fips1402().JudgeEncryption(algorithm, FipsAlgorithmUse::KeyBagEncryption, false),
                  FipsAlgorithmUse::KeyBagEncryption);
        }
        {
            SCOPED_TRACE("FIPS 140-3");
            Check(c.fips1403, Fips1403().JudgeEncryption(algorithm, FipsAlgorithmUse::KeyBagEncryption, false),
                  FipsAlgorithmUse::KeyBagEncryption);
        }
    }
}

// The use a judgement is made for is the one it names, whatever the algorithm.
TEST_F(FipsPolicyTest, JudgementsNameTheirUse)
{
    const OpenSslAlgorithmPointer identifier = PbeIdentifier(NID_pbe_WithSHA1And40BitRC2_CBC, 2048, 8);
    const ProtectionAlgorithm algorithm = ProtectionAlgorithm::Decode(identifier.get());
    for (const FipsAlgorithmUse use : {FipsAlgorithmUse::CertificateBagEncryption, FipsAlgorithmUse::KeyBagEncryption})
    {
        for (const FipsPolicy* policy : {&Fips1402(), &Fips1403()})
        {
            const Judgement judgement = policy->JudgeEncryption(algorithm, use, false);
            EXPECT_EQ(Verdict::Refused, judgement.verdict);
            EXPECT_EQ(static_cast<int>(use), static_cast<int>(judgement.use));
            EXPECT_EQ("pbeWithSHA1And40BitRC2-CBC", judgement.algorithm);
        }
    }
}

// A MAC verified with no password at all gave 1.0.2's PBKDF2 an absent key, which its HMAC took
// as an error; the PKCS#12 schemes derived from it as from the empty password. 140-3 takes both.
TEST_F(FipsPolicyTest, AnAbsentPasswordOpensNoPbes2PartUnderFips1402Only)
{
    const OpenSslAlgorithmPointer pbes2 = Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA256, 2048, 16);
    const OpenSslAlgorithmPointer pkcs12 = PbeIdentifier(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 2048, 8);
    const ProtectionAlgorithm aes = ProtectionAlgorithm::Decode(pbes2.get());
    const ProtectionAlgorithm tripleDes = ProtectionAlgorithm::Decode(pkcs12.get());
    const FipsAlgorithmUse use = FipsAlgorithmUse::CertificateBagEncryption;
    Check(Unopenable("the MAC was made without a password, and FIPS mode's PBKDF2 takes no absent password"),
          Fips1402().JudgeEncryption(aes, use, true), use);
    Check(Allowed(), Fips1402().JudgeEncryption(aes, use, false), use);
    Check(Allowed(), Fips1402().JudgeEncryption(tripleDes, use, true), use);
    Check(Allowed(), Fips1403().JudgeEncryption(aes, use, true), use);
}

// The provider's PBKDF2 goes on, without its approval, below a 16-byte salt or 1000 iterations;
// the 140-2 module had no such indicator. The same holds for PBES2 and PBMAC1.
TEST_F(FipsPolicyTest, Fips1403MarksPbkdf2ParametersBelowTheApprovedOnes)
{
    struct Case
    {
        int saltLength;
        int iterations;
        Expected fips1403;
    };
    const Case cases[] = {
        {16, 1000, Allowed()},
        {32, 100000, Allowed()},
        {15, 1000, NotApproved("PBKDF2 salt of 15 bytes, under 16")},
        {8, 2048, NotApproved("PBKDF2 salt of 8 bytes, under 16")},
        {16, 999, NotApproved("PBKDF2 count of 999, under 1000")},
        {8, 1, NotApproved("PBKDF2 salt of 8 bytes, under 16; PBKDF2 count of 1, under 1000")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.saltLength) + "-byte salt, " + std::to_string(c.iterations) + " iterations");
        const OpenSslAlgorithmPointer identifier =
            Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA256, c.iterations, c.saltLength);
        const ProtectionAlgorithm pbes2 = ProtectionAlgorithm::Decode(identifier.get());
        Check(c.fips1403, Fips1403().JudgeEncryption(pbes2, FipsAlgorithmUse::KeyBagEncryption, false),
              FipsAlgorithmUse::KeyBagEncryption);
        Check(Allowed(), Fips1402().JudgeEncryption(pbes2, FipsAlgorithmUse::KeyBagEncryption, false),
              FipsAlgorithmUse::KeyBagEncryption);
        Check(c.fips1403, Fips1403().JudgeMac(Pbmac1Mac(EVP_sha256(), c.saltLength, c.iterations)),
              FipsAlgorithmUse::Mac);
    }
}

using KeyPointer = Torvex::Crypto::detail::OpenSslEvpPKeyPointer;

KeyPointer CurveKey(const char* curve, bool explicitParameters)
{
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve));
    if (key != nullptr && explicitParameters &&
        EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_ENCODING, OSSL_PKEY_EC_ENCODING_EXPLICIT) != 1)
    {
        key.reset();
    }
    return key;
}

KeyPointer DhKey(const char* group)
{
    const Torvex::Crypto::detail::OpenSslPointer<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    EVP_PKEY* key = nullptr;
    if (context == nullptr || EVP_PKEY_keygen_init(context.get()) != 1)
    {
        return KeyPointer();
    }
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(group), 0),
        OSSL_PARAM_construct_end()};
    if (EVP_PKEY_CTX_set_params(context.get(), parameters) != 1 || EVP_PKEY_generate(context.get(), &key) != 1)
    {
        return KeyPointer();
    }
    return KeyPointer(key);
}

struct KeyCase
{
    const char* name;
    std::function<KeyPointer()> make;
    // The listing's words for the key.
    const char* described;
    Expected fips1402;
    Expected fips1403;
};

// A key as the walk meets it: encoded in a key bag, decoded again, then judged.
TEST_F(FipsPolicyTest, KeysUnderEachStandard)
{
    const auto curve = [](const char* name, bool explicitParameters = false) {
        return [name, explicitParameters] { return CurveKey(name, explicitParameters); };
    };
    const auto dh = [](const char* group) { return [group] { return DhKey(group); }; };
    const auto named = [](const char* type) { return [type] { return KeyPointer(EVP_PKEY_Q_keygen(nullptr, nullptr, type)); }; };
    const KeyCase cases[] = {
        {"RSA",
         [] {
             EVP_PKEY* key = Identity::Shared().LeafKey();
             EVP_PKEY_up_ref(key);
             return KeyPointer(key);
         },
         "rsaEncryption", Allowed(), Allowed()},
        {"P-256", curve("P-256"), "id-ecPublicKey (prime256v1)", Allowed(), Allowed()},
        // Parameters that match a named curve are that curve.
        {"P-256 by explicit parameters", curve("P-256", true), "id-ecPublicKey (prime256v1, explicit parameters)",
         Allowed(), Allowed()},
        {"P-192", curve("P-192"), "id-ecPublicKey (prime192v1)", Allowed(), Allowed()},
        {"K-163", curve("K-163"), "id-ecPublicKey (sect163k1)", Allowed(), Allowed()},
        {"B-163", curve("B-163"), "id-ecPublicKey (sect163r2)", Allowed(), Allowed()},
        // 1.0.2's module did not list secp256k1 but loaded keys on it; the provider has no such curve.
        {"secp256k1", curve("secp256k1"), "id-ecPublicKey (secp256k1)", Allowed(), Refused("secp256k1")},
        {"brainpoolP256r1", curve("brainpoolP256r1"), "id-ecPublicKey (brainpoolP256r1)",
         Unopenable("private key on a curve that FIPS mode does not have: brainpoolP256r1"),
         Refused("brainpoolP256r1")},
        {"brainpoolP384r1 by explicit parameters", curve("brainpoolP384r1", true),
         "id-ecPublicKey (brainpoolP384r1, explicit parameters)",
         Unopenable("private key on a curve that FIPS mode does not have: brainpoolP384r1"),
         Refused("brainpoolP384r1")},
        {"X25519", named("X25519"), "X25519", Unsupported("X25519"), Refused("X25519")},
        {"Ed25519", named("ED25519"), "ED25519", Unsupported("ED25519"), Allowed()},
        {"DH on ffdhe2048", dh("ffdhe2048"), "dhKeyAgreement (ffdhe2048)", {Verdict::Allowed, nullptr}, Allowed()},
        {"DH on modp_2048", dh("modp_2048"), "dhKeyAgreement (modp_2048)", {Verdict::Allowed, nullptr}, Allowed()},
        // The RFC 5114 groups are left out of the provider's FIPS builds.
        {"DH on dh_2048_256", dh("dh_2048_256"), "dhKeyAgreement (dh_2048_256)", {Verdict::Allowed, nullptr},
         Refused("dh_2048_256")},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KeyPointer generated = c.make();
        ASSERT_NE(nullptr, generated);
        const Torvex::Crypto::detail::OpenSslPrivateKeyInfoPointer keyInfo(EVP_PKEY2PKCS8(generated.get()));
        ASSERT_NE(nullptr, keyInfo);
        const KeyPointer decoded(EVP_PKCS82PKEY(keyInfo.get()));
        ASSERT_NE(nullptr, decoded);
        const KeyFacts facts = KeyFacts::OfPrivateKey(keyInfo.get(), decoded.get());
        EXPECT_EQ(c.described, facts.Describe());
        {
            SCOPED_TRACE("FIPS 140-2");
            Check(c.fips1402, Fips1402().JudgeKey(facts), FipsAlgorithmUse::PrivateKey);
        }
        {
            SCOPED_TRACE("FIPS 140-3");
            Check(c.fips1403, Fips1403().JudgeKey(facts), FipsAlgorithmUse::PrivateKey);
        }
        EXPECT_EQ(Verdict::Allowed, FipsPolicy::Unrestricted().JudgeKey(facts).verdict);
    }
}

// A certificate for `key`, signed by the fixture issuer.
Torvex::Crypto::detail::OpenSslX509Pointer CertificateFor(EVP_PKEY* key)
{
    const Identity& identity = Identity::Shared();
    Torvex::Crypto::detail::OpenSslX509Pointer certificate(X509_new());
    if (certificate == nullptr || X509_set_version(certificate.get(), 2) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        X509_set_issuer_name(certificate.get(), X509_get_subject_name(identity.Issuer())) != 1 ||
        X509_sign(certificate.get(), identity.IssuerKey(), EVP_sha256()) <= 0)
    {
        certificate.reset();
    }
    return certificate;
}

// Under 140-3 the provider loads a certificate's public key as well: a certificate is judged as
// its key, for its own use. 140-2's module did not look at it.
TEST_F(FipsPolicyTest, CertificatesAreJudgedByTheirPublicKeyUnderFips1403)
{
    struct Case
    {
        const char* name;
        std::function<KeyPointer()> make;
        Expected fips1403;
    };
    const Case cases[] = {
        {"P-256", [] { return CurveKey("P-256", false); }, Allowed()},
        {"secp256k1", [] { return CurveKey("secp256k1", false); }, Refused("secp256k1")},
        {"X25519", [] { return KeyPointer(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519")); }, Refused("X25519")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KeyPointer key = c.make();
        ASSERT_NE(nullptr, key);
        const auto certificate = CertificateFor(key.get());
        ASSERT_NE(nullptr, certificate);
        const Torvex::Crypto::detail::OpenSslPointer<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free> bag(
            PKCS12_SAFEBAG_create_cert(certificate.get()));
        const KeyFacts facts = KeyFacts::OfCertificate(certificate.get());
        Check(c.fips1403, Fips1403().JudgeCertificate(bag.get(), facts), FipsAlgorithmUse::Certificate);
        Check(Allowed(), Fips1402().JudgeCertificate(bag.get(), facts), FipsAlgorithmUse::Certificate);
    }
}

} // namespace FipsPolicyTests
