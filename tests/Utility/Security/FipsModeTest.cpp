/*
 * Compares FipsMode's verdicts on digests, ciphers and password-based encryption with tables of
 * OpenSSL identifiers. Judge runs one check and turns its result and the error it queued into a
 * verdict; for refusals, most tests then decode the algorithm and the use from the error code. The
 * mode and OpenSSL's error queue outlive a single test, so the fixture resets both before and
 * after, and a test that needs the mode switches it on itself. Other tests cover the known-answer
 * self tests that must pass before the mode goes on.
 */
#include "Utility/Security/ErrorCategoryOpenssl.h"
#include "Utility/Security/FipsMode.h"
#include "Utility/Security/FipsSelfTest.h"
#include "Utility/Security/OpenSslManager.h"
#include "Utility/Security/OpenSslPointer.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

using Torvex::Utility::Security::detail::OpenSslPointer;

using namespace Torvex::Utility;
using namespace Torvex::Utility::Security;

namespace {

// Refused stands for a failure whose error FipsMode::IsRefusal recognises, Unsupported for any
// other failure. The tests keep them apart because a refusal's error also carries the algorithm
// and its use.
enum class Verdict
{
    Approved,
    Refused,
    Unsupported,
};

// Lets EXPECT_STREQ print words on a mismatch where the bare enum would show as a number.
const char* VerdictName(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::Approved:
        return "approved";
    case Verdict::Refused:
        return "refused";
    case Verdict::Unsupported:
        return "unsupported";
    }
    return "?";
}

// Runs one check and reads what it queued: nothing when it passed, one error when it failed.
template <class Check>
Verdict Judge(Check check, unsigned long& queued)
{
    // An error left from earlier calls would otherwise be taken for this check's own.
    ERR_clear_error();
    const bool passed = check();
    // Takes the oldest entry off the queue, so the next call returns 0 exactly when there was no
    // second one. The code is handed back through `queued` for the caller to decode.
    queued = ERR_get_error();
    EXPECT_EQ(0u, ERR_get_error()) << "more than one error queued";
    if (passed)
    {
        EXPECT_EQ(0u, queued) << "an error queued by a check that passed";
        return Verdict::Approved;
    }
    EXPECT_NE(0u, queued) << "a check failed without an error";
    return FipsMode::IsRefusal(queued) ? Verdict::Refused : Verdict::Unsupported;
}

class FipsModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Identifiers of legacy ciphers (DES under PBES2) are made with the library.
        OpenSslManager::Instance().LoadLegacyProvider();
        FipsMode::Disable();
        // Cleared last, so that errors left by loading the provider or switching the mode do not
        // reach the test.
        ERR_clear_error();
    }

    void TearDown() override
    {
        FipsMode::Disable();
        ERR_clear_error();
    }

    // A failed ASSERT leaves just this helper: the calling test is marked as failed but carries on
    // with the mode off.
    void EnableFipsMode() { ASSERT_TRUE(FipsMode::Enable()) << FipsMode::TakeFirstErrorText(); }
};

// An OpenSSL identifier number and the verdict expected for it once FIPS mode is on.
struct AlgorithmCase
{
    int nid;
    Verdict verdict;
};

TEST_F(FipsModeTest, IsOffUntilEnabledAndOffAgainWhenDisabled)
{
    EXPECT_FALSE(FipsMode::IsEnabled());
    EnableFipsMode();
    EXPECT_TRUE(FipsMode::IsEnabled());
    FipsMode::Disable();
    EXPECT_FALSE(FipsMode::IsEnabled());
}

TEST_F(FipsModeTest, StandardSelfTestsPassAndEachFailsWithAWrongAnswer)
{
    const std::vector<FipsKnownAnswerTest> tests = FipsSelfTest::StandardTests();
    // Pins the number of standard tests, so adding or dropping one has to be matched here.
    ASSERT_EQ(7u, tests.size());
    EXPECT_TRUE(FipsSelfTest::Run(tests));
    // Peeking leaves the queue as it is; a passing run must not have put anything there.
    EXPECT_EQ(0u, ERR_peek_error());

    for (const FipsKnownAnswerTest& test : tests)
    {
        SCOPED_TRACE(test.name);
        FipsKnownAnswerTest broken = test;
        // One flipped bit in the last byte is enough to make the answer wrong. back() needs a
        // non-empty expected answer, so a standard test without one would not fit this loop.
        broken.expected.back() ^= 0x01;
        std::vector<FipsKnownAnswerTest> withBroken = tests;
        // The broken copy goes behind the sound tests, so Run has to get past those to notice it.
        // The copy keeps its name, which the message must contain.
        withBroken.push_back(broken);
        EXPECT_FALSE(FipsSelfTest::Run(withBroken));
        const std::string text = FipsMode::TakeFirstErrorText();
        EXPECT_NE(std::string::npos, text.find(":FIPS mode::known-answer self test failed (" + test.name + ")"))
            << text;
        // Taking the text must also leave the queue empty, or the next round would read this
        // round's error.
        EXPECT_EQ(0u, ERR_peek_error());
    }
}

TEST_F(FipsModeTest, AFailedSelfTestLeavesFipsModeOffWithTheFailureQueued)
{
    // The two lists fail in different ways. This one's call succeeds but writes {1, 2, 3} where
    // {1, 2, 4} is expected; the other's call returns false, writes nothing and expects nothing,
    // so its return value has to be what gives it away.
    const std::vector<FipsKnownAnswerTest> failing = {
        {"wrong answer", [](std::vector<unsigned char>& output) { output = {1, 2, 3}; return true; }, {1, 2, 4}},
    };
    const std::vector<FipsKnownAnswerTest> failingCall = {
        {"failing call", [](std::vector<unsigned char>&) { return false; }, {}},
    };
    for (const auto& tests : {failing, failingCall})
    {
        SCOPED_TRACE(tests[0].name);
        EXPECT_FALSE(FipsMode::Enable(tests));
        EXPECT_FALSE(FipsMode::IsEnabled());
        const std::string text = FipsMode::TakeFirstErrorText();
        EXPECT_NE(std::string::npos, text.find("known-answer self test failed (" + tests[0].name + ")")) << text;
    }
    // An empty queue gives an empty text, which shows that neither round left a second error
    // behind.
    EXPECT_EQ("", FipsMode::TakeFirstErrorText());
}

// The three algorithms are ones that the tables further down expect to be refused in FIPS mode, so
// passing here can only come from the mode being off.
TEST_F(FipsModeTest, EveryCheckPassesOutsideFipsMode)
{
    unsigned long queued = 0;
    EXPECT_EQ(Verdict::Approved, Judge([] { return FipsMode::CheckDigest(NID_md5, FipsAlgorithmUse::Mac); }, queued));
    EXPECT_EQ(Verdict::Approved,
              Judge([] { return FipsMode::CheckCipher(NID_rc4, FipsAlgorithmUse::KeyBagEncryption); }, queued));
    EXPECT_EQ(Verdict::Approved,
              Judge([] { return FipsMode::CheckPasswordBasedEncryption(NID_pbe_WithSHA1And40BitRC2_CBC,
                                                                         FipsAlgorithmUse::CertificateBagEncryption); },
                    queued));
}

TEST_F(FipsModeTest, DigestsInFipsMode)
{
    EnableFipsMode();
    // The digests that are not approved fall into two groups: MD5, RIPEMD-160 or Whirlpool are
    // refused by name, while MD2, SHA3-256, SHA-512/256 or SM3 are unsupported. A digest moved
    // from one group to the other fails here even though it is still turned down.
    const AlgorithmCase cases[] = {
        {NID_sha1, Verdict::Approved},       {NID_sha224, Verdict::Approved},     {NID_sha256, Verdict::Approved},
        {NID_sha384, Verdict::Approved},     {NID_sha512, Verdict::Approved},     {NID_md5, Verdict::Refused},
        {NID_md4, Verdict::Refused},         {NID_md2, Verdict::Unsupported},     {NID_ripemd160, Verdict::Refused},
        {NID_md5_sha1, Verdict::Unsupported}, {NID_whirlpool, Verdict::Refused},  {NID_mdc2, Verdict::Refused},
        {NID_sha, Verdict::Refused},         {NID_sha3_256, Verdict::Unsupported},
        {NID_sha512_256, Verdict::Unsupported}, {NID_sm3, Verdict::Unsupported}, {NID_pbmac1, Verdict::Unsupported},
    };
    for (const AlgorithmCase& c : cases)
    {
        // Names the row in failure messages, as the loop shares its expectations among the rows.
        SCOPED_TRACE(OBJ_nid2sn(c.nid));
        unsigned long queued = 0;
        const Verdict verdict =
            Judge([&] { return FipsMode::CheckDigest(c.nid, FipsAlgorithmUse::SignatureDigest); }, queued);
        EXPECT_STREQ(VerdictName(c.verdict), VerdictName(verdict));
        // An error for an unsupported algorithm has no algorithm or use to decode, so these
        // expectations apply to refusals alone.
        if (verdict == Verdict::Refused)
        {
            EXPECT_EQ(c.nid, FipsMode::GetRefusedAlgorithm(queued));
            EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::SignatureDigest), FipsMode::GetRefusedUse(queued));
            // The same code must also be readable through the error category: for MD5 the text
            // contains ":FIPS mode::MD5 for signature digest disabled for fips".
            const std::string text = ErrorCategoryOpenssl::Instance().message(static_cast<int>(queued));
            EXPECT_NE(std::string::npos,
                      text.find(std::string(":FIPS mode::") + OBJ_nid2sn(c.nid) + " for signature digest disabled for fips"))
                << text;
        }
    }
}

// The identifier in the MAC data was looked up by name, among digests and the signature
// algorithms each digest was registered with.
TEST_F(FipsModeTest, MacDigestsByTheirIdentifierInFipsMode)
{
    // `name` is the identifier put to the check and `refused` the one expected back in the error.
    // They can differ: md5WithRSAEncryption is refused as MD5. Rows without a refusal hold 0,
    // which is not looked at.
    struct Case
    {
        int name;
        Verdict verdict;
        // For refusals: what the name stood for.
        int refused;
    };
    // RSA signature names stand for their digest, so SHA-1 with RSA is approved and SHA with RSA
    // is refused as SHA. DSA and ECDSA names with SHA-1 are refused under a DSA or ECDSA
    // identifier although SHA-1 alone is approved, and dsaWithSHA1_2 is reported as dsaWithSHA1.
    // The DSA and ECDSA names with SHA-256 are unsupported.
    const Case cases[] = {
        {NID_sha1, Verdict::Approved, 0},
        {NID_sha256, Verdict::Approved, 0},
        {NID_sha1WithRSAEncryption, Verdict::Approved, 0},
        {NID_sha1WithRSA, Verdict::Approved, 0},
        {NID_sha224WithRSAEncryption, Verdict::Approved, 0},
        {NID_sha384WithRSAEncryption, Verdict::Approved, 0},
        {NID_md5, Verdict::Refused, NID_md5},
        {NID_md5WithRSAEncryption, Verdict::Refused, NID_md5},
        {NID_shaWithRSAEncryption, Verdict::Refused, NID_sha},
        {NID_ripemd160WithRSA, Verdict::Refused, NID_ripemd160},
        {NID_dsaWithSHA1, Verdict::Refused, NID_dsaWithSHA1},
        {NID_dsaWithSHA1_2, Verdict::Refused, NID_dsaWithSHA1},
        {NID_dsaWithSHA, Verdict::Refused, NID_dsaWithSHA},
        {NID_ecdsa_with_SHA1, Verdict::Refused, NID_ecdsa_with_SHA1},
        {NID_md2, Verdict::Unsupported, 0},
        {NID_md2WithRSAEncryption, Verdict::Unsupported, 0},
        {NID_ecdsa_with_SHA256, Verdict::Unsupported, 0},
        {NID_dsa_with_SHA256, Verdict::Unsupported, 0},
        {NID_sha512_256WithRSAEncryption, Verdict::Unsupported, 0},
        {NID_rsaEncryption, Verdict::Unsupported, 0},
    };
    unsigned long queued = 0;
    // Runs before the mode is switched on. The same identifier is refused in the table, so the
    // order of these two steps matters.
    EXPECT_EQ(Verdict::Approved, Judge([] { return FipsMode::CheckMacDigest(NID_dsaWithSHA1); }, queued))
        << "outside FIPS mode";
    EnableFipsMode();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(OBJ_nid2ln(c.name));
        const Verdict verdict = Judge([&] { return FipsMode::CheckMacDigest(c.name); }, queued);
        EXPECT_STREQ(VerdictName(c.verdict), VerdictName(verdict));
        if (verdict == Verdict::Refused)
        {
            // Compares short names and not numbers, so a mismatch tells which algorithm came back.
            EXPECT_STREQ(OBJ_nid2sn(c.refused), OBJ_nid2sn(FipsMode::GetRefusedAlgorithm(queued)));
            EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::Mac), FipsMode::GetRefusedUse(queued));
            const std::string text = ErrorCategoryOpenssl::Instance().message(static_cast<int>(queued));
            EXPECT_NE(std::string::npos, text.find(std::string(OBJ_nid2sn(c.refused)) + " for MAC disabled for fips"))
                << text;
        }
    }
}

TEST_F(FipsModeTest, CiphersInFipsMode)
{
    EnableFipsMode();
    // Triple DES is approved with three keys (des_ede3) but refused with two (des_ede). The AES
    // rows vary key size and mode, and none of that changes the verdict. RC5, ARIA, SM4 and
    // ChaCha20 are unsupported, not refused.
    const AlgorithmCase cases[] = {
        {NID_aes_128_cbc, Verdict::Approved},     {NID_aes_256_cbc, Verdict::Approved},
        {NID_aes_256_gcm, Verdict::Approved},     {NID_aes_192_ctr, Verdict::Approved},
        {NID_des_ede3_cbc, Verdict::Approved},    {NID_des_ede_cbc, Verdict::Refused},
        {NID_des_cbc, Verdict::Refused},          {NID_rc2_40_cbc, Verdict::Refused},
        {NID_rc2_cbc, Verdict::Refused},          {NID_rc4, Verdict::Refused},
        {NID_bf_cbc, Verdict::Refused},           {NID_camellia_256_cbc, Verdict::Refused},
        {NID_rc5_cbc, Verdict::Unsupported},      {NID_rc5_ecb, Verdict::Unsupported},
        {NID_aria_128_cbc, Verdict::Unsupported}, {NID_sm4_cbc, Verdict::Unsupported},
        {NID_chacha20, Verdict::Unsupported},
    };
    for (const AlgorithmCase& c : cases)
    {
        SCOPED_TRACE(OBJ_nid2sn(c.nid));
        unsigned long queued = 0;
        const Verdict verdict =
            Judge([&] { return FipsMode::CheckCipher(c.nid, FipsAlgorithmUse::CertificateBagEncryption); }, queued);
        EXPECT_STREQ(VerdictName(c.verdict), VerdictName(verdict));
        if (verdict == Verdict::Refused)
        {
            EXPECT_EQ(c.nid, FipsMode::GetRefusedAlgorithm(queued));
            // The use differs from the one in the digest and MAC tests, so a fixed value in the
            // error code could not satisfy them all.
            EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::CertificateBagEncryption), FipsMode::GetRefusedUse(queued));
        }
    }
}

using AlgorithmPointer = Torvex::Utility::Security::detail::OpenSslAlgorithmPointer;

// For PKCS#12 and PBES1 schemes, where a single identifier fixes both digest and cipher. With no
// salt given, OpenSSL generates a random one; 2048 is the iteration count.
AlgorithmPointer Pbe(int scheme)
{
    return AlgorithmPointer(PKCS5_pbe_set(scheme, 2048, nullptr, 0));
}

// PBES2 names its cipher and the PRF of its key derivation separately, so the tests can combine
// them freely. The cipher has to be one that the library can look up; Pbes2Labelled serves for the
// others.
AlgorithmPointer Pbes2(int cipher, int prf)
{
    return AlgorithmPointer(PKCS5_pbe2_set_iv(EVP_get_cipherbynid(cipher), 2048, nullptr, 0, nullptr, prf));
}

// PBES2 naming a cipher that this OpenSSL lacks (AES-128 parameters under its identifier).
AlgorithmPointer Pbes2Labelled(int cipher, int prf)
{
    AlgorithmPointer algorithm = Pbes2(NID_aes_128_cbc, prf);
    // The parameters are stored packed, so they are unpacked into an object of their own, given
    // the other cipher identifier and packed again into the algorithm. Without the last step the
    // algorithm would go on naming AES-128.
    OpenSslPointer<PBE2PARAM, PBE2PARAM_free> parameters(
        static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter)));
    if (parameters == nullptr || X509_ALGOR_set0(parameters->encryption, OBJ_nid2obj(cipher), -1, nullptr) != 1 ||
        ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), parameters.get(), &algorithm->parameter) == nullptr)
    {
        // A null result trips the test's ASSERT_NE. Returning the half-changed algorithm could let
        // the row be judged as plain AES.
        algorithm.reset();
    }
    return algorithm;
}

// Carries the PBES2 identifier and an approved cipher, but derives its key with scrypt (N 1024, r
// 8, p 1) in place of PBKDF2, so the derivation alone decides the verdict.
AlgorithmPointer Scrypt()
{
    return AlgorithmPointer(PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, 1024, 8, 1));
}

// An algorithm identifier with the OID and no parameters.
AlgorithmPointer Bare(int nid)
{
    AlgorithmPointer algorithm(X509_ALGOR_new());
    // V_ASN1_UNDEF leaves the parameters out altogether, which is different from an explicit ASN.1
    // NULL.
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr);
    return algorithm;
}

TEST_F(FipsModeTest, PasswordBasedEncryptionChecksInTheOrderOfUse)
{
    // Each row owns the algorithm structure it is tested with, which lives until `cases` goes out
    // of scope.
    struct Case
    {
        std::string name;
        AlgorithmPointer algorithm;
        Verdict verdict;
        // The refused algorithm, for refusals.
        int refused;
    };
    std::vector<Case> cases;
    cases.push_back({"PKCS#12 triple DES", Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), Verdict::Approved, 0});
    // The error names the cipher inside the scheme and not the scheme itself, here two-key triple
    // DES.
    cases.push_back({"PKCS#12 two-key triple DES", Pbe(NID_pbe_WithSHA1And2_Key_TripleDES_CBC), Verdict::Refused,
                     NID_des_ede_cbc});
    cases.push_back({"PKCS#12 RC2-40", Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), Verdict::Refused, NID_rc2_40_cbc});
    cases.push_back({"PKCS#12 40-bit RC4", Pbe(NID_pbe_WithSHA1And40BitRC4), Verdict::Refused, NID_rc4_40});
    // Both halves would be refused on their own, so the reported one shows the order: PBES1 looks
    // at the digest before the cipher.
    cases.push_back({"PBES1 MD5 and DES: the digest first", Pbe(NID_pbeWithMD5AndDES_CBC), Verdict::Refused, NID_md5});
    cases.push_back({"PBES1 SHA-1 and DES", Pbe(NID_pbeWithSHA1AndDES_CBC), Verdict::Refused, NID_des_cbc});
    // The same order with an unknown digest: MD2 ends the check as unsupported before DES, which
    // would be refused, is looked at.
    cases.push_back({"PBES1 MD2 and DES: MD2 unknown", Pbe(NID_pbeWithMD2AndDES_CBC), Verdict::Unsupported, 0});
    cases.push_back({"PBES1 MD2 and RC2: MD2 unknown", Pbe(NID_pbeWithMD2AndRC2_CBC), Verdict::Unsupported, 0});
    cases.push_back({"PBES2 RC5 with SHA-256", Pbes2Labelled(NID_rc5_cbc, NID_hmacWithSHA256), Verdict::Unsupported, 0});
    cases.push_back({"PBES2 AES with SHA-256", Pbes2(NID_aes_256_cbc, NID_hmacWithSHA256), Verdict::Approved, 0});
    cases.push_back({"PBES2 triple DES with SHA-1", Pbes2(NID_des_ede3_cbc, NID_hmacWithSHA1), Verdict::Approved, 0});
    cases.push_back({"PBES2 AES with MD5", Pbes2(NID_aes_128_cbc, NID_hmacWithMD5), Verdict::Refused, NID_md5});
    // PBES2 goes the other way round. DES and MD5 would each be refused, and the error has to name
    // DES.
    cases.push_back(
        {"PBES2 DES with MD5: the cipher first", Pbes2(NID_des_cbc, NID_hmacWithMD5), Verdict::Refused, NID_des_cbc});
    // ARIA is unsupported and MD5 would be refused, so the verdict shows that the check stops at
    // the cipher.
    cases.push_back({"PBES2 ARIA with MD5: the unknown cipher first", Pbes2(NID_aria_128_cbc, NID_hmacWithMD5),
                     Verdict::Unsupported, 0});
    cases.push_back(
        {"PBES2 AES with SHA-512/256", Pbes2(NID_aes_256_cbc, NID_hmacWithSHA512_256), Verdict::Unsupported, 0});
    cases.push_back({"PBES2 AES with SHA3-256", Pbes2(NID_aes_256_cbc, NID_hmac_sha3_256), Verdict::Unsupported, 0});
    cases.push_back({"PBES2 with scrypt", Scrypt(), Verdict::Unsupported, 0});
    // Without parameters there is neither cipher nor PRF to name, so the outcome has to be
    // unsupported and not a refusal.
    cases.push_back({"PBES2 without parameters", Bare(NID_pbes2), Verdict::Unsupported, 0});
    cases.push_back({"a cipher where a scheme belongs", Bare(NID_aes_256_cbc), Verdict::Unsupported, 0});

    EnableFipsMode();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Null means that a builder above failed. The assertion ends the test there, since a
        // verdict on a null algorithm would say nothing about the row.
        ASSERT_NE(nullptr, c.algorithm);
        unsigned long queued = 0;
        const Verdict verdict = Judge(
            [&] { return FipsMode::CheckPasswordBasedEncryption(c.algorithm.get(), FipsAlgorithmUse::KeyBagEncryption); },
            queued);
        EXPECT_STREQ(VerdictName(c.verdict), VerdictName(verdict));
        if (verdict == Verdict::Refused)
        {
            EXPECT_STREQ(OBJ_nid2sn(c.refused), OBJ_nid2sn(FipsMode::GetRefusedAlgorithm(queued)));
            EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::KeyBagEncryption), FipsMode::GetRefusedUse(queued));
        }
    }
}

TEST_F(FipsModeTest, PasswordBasedEncryptionByNidAsTheWriterTakesIt)
{
    // 0 and -1 name no algorithm and pass. This overload accepts a plain cipher as well as a
    // scheme: AES-256-CBC is approved here, while the test above finds it unsupported as the
    // identifier of a whole scheme.
    const AlgorithmCase cases[] = {
        {0, Verdict::Approved},
        {-1, Verdict::Approved},
        {NID_pbe_WithSHA1And3_Key_TripleDES_CBC, Verdict::Approved},
        {NID_aes_256_cbc, Verdict::Approved},
        {NID_pbe_WithSHA1And40BitRC2_CBC, Verdict::Refused},
        {NID_pbeWithMD5AndDES_CBC, Verdict::Refused},
        {NID_des_cbc, Verdict::Refused},
        {NID_aria_256_cbc, Verdict::Unsupported},
    };
    EnableFipsMode();
    for (const AlgorithmCase& c : cases)
    {
        SCOPED_TRACE(c.nid);
        unsigned long queued = 0;
        EXPECT_STREQ(VerdictName(c.verdict),
                     VerdictName(Judge([&] { return FipsMode::CheckPasswordBasedEncryption(c.nid, FipsAlgorithmUse::KeyBagEncryption); },
                                       queued)));
    }
}

TEST_F(FipsModeTest, OnlyOurRefusalCountsAsRefusal)
{
    EnableFipsMode();
    FipsMode::QueueRefusal(NID_rc2_40_cbc, FipsAlgorithmUse::CertificateBagEncryption);
    // Fetching also removes the entry, so the next fetch returns the self-test failure and not
    // this refusal again.
    const unsigned long refusal = ERR_get_error();
    FipsMode::QueueSelfTestFailure("x");
    const unsigned long selfTest = ERR_get_error();

    EXPECT_TRUE(FipsMode::IsRefusal(refusal));
    EXPECT_EQ(NID_rc2_40_cbc, FipsMode::GetRefusedAlgorithm(refusal));
    EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::CertificateBagEncryption), FipsMode::GetRefusedUse(refusal));
    // Near misses for IsRefusal. The last two reuse the refusal's reason number, once under the
    // PKCS12 library and once as a system error, so comparing the reason alone would wrongly
    // accept them. The self-test failure is FipsMode's own error but no refusal, and 0 means that
    // no error was queued.
    const unsigned long others[] = {0,
                                    selfTest,
                                    ERR_PACK(ERR_LIB_EVP, 0, EVP_R_UNSUPPORTED_CIPHER),
                                    ERR_PACK(ERR_LIB_PKCS12, 0, ERR_GET_REASON(refusal)),
                                    ERR_SYSTEM_FLAG | static_cast<unsigned long>(ERR_GET_REASON(refusal))};
    for (const unsigned long code : others)
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(FipsMode::IsRefusal(code));
        // For a foreign code both getters give 0, so a caller cannot mistake bits of another error
        // for an algorithm or a use.
        EXPECT_EQ(0, FipsMode::GetRefusedAlgorithm(code));
        EXPECT_EQ(0, FipsMode::GetRefusedUse(code));
    }
}

} // namespace
