/*
 * Tests the FIPS mode that the program lays over OpenSSL: switching it on behind known-answer self
 * tests, and telling which digests, ciphers and curves it allows. Checks report through OpenSSL's
 * error queue, so the tests read the queue as well as the result, and the fixture clears it around
 * each test. The mode is shared by the whole process, so it is switched off before and after each
 * test too. Digests are judged by running the check with the mode on; ciphers and curves are
 * looked up by standard, with the mode off.
 */
#include "Crypto/ErrorCategoryOpenssl.h"
#include "Crypto/FipsMode.h"
#include "Crypto/FipsSelfTest.h"
#include "Crypto/OpenSslManager.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>


using namespace Torvex::Crypto;

namespace {

// Splits failure in two: Refused is our own FIPS refusal, while Unsupported is a failure with any
// other error.
enum class Verdict
{
    Approved,
    Refused,
    Unsupported,
};

// Words make a failed comparison readable, and they match those of StatusName, so that results of
// two different enums can be compared as text.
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
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new verdict is not handled.
    return "?";
}

// Runs one check and reads what it queued: nothing when it passed, one error when it failed.
template <class Check>
Verdict Judge(Check check, unsigned long& queued)
{
    // An error left from earlier would be read as this check's own.
    ERR_clear_error();
    const bool passed = check();
    // Takes the oldest error off the queue, or gives 0 when there is none. The next call must
    // therefore find the queue empty.
    queued = ERR_get_error();
    EXPECT_EQ(0u, ERR_get_error()) << "more than one error queued";
    if (passed)
    {
        EXPECT_EQ(0u, queued) << "an error queued by a check that passed";
        return Verdict::Approved;
    }
    EXPECT_NE(0u, queued) << "a check failed without an error";
    // After a failure that queued nothing, the code is 0 and the verdict is Unsupported; the
    // expectation above has then already recorded the mistake.
    return FipsMode::IsRefusal(queued) ? Verdict::Refused : Verdict::Unsupported;
}

class FipsModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Identifiers of legacy ciphers (DES under PBES2) are made with the library.
        OpenSslManager::Instance().LoadLegacyProvider();
        // A test must not inherit the mode or the errors of the one before it.
        FipsMode::Disable();
        ERR_clear_error();
    }

    // Runs even when an assertion ended the test early, so the mode does not stay on for other
    // tests in the process.
    void TearDown() override
    {
        FipsMode::Disable();
        ERR_clear_error();
    }

    // A failed assertion leaves only this helper: the failure is recorded, but the calling test
    // goes on with the mode off.
    void EnableFipsMode() { ASSERT_TRUE(FipsMode::Enable()) << FipsMode::TakeFirstErrorText(); }
};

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
    // Fixes the number of self tests, so that one cannot drop out of the list unnoticed.
    ASSERT_EQ(7u, tests.size());
    EXPECT_TRUE(FipsSelfTest::Run(tests));
    EXPECT_EQ(0u, ERR_peek_error());

    for (const FipsKnownAnswerTest& test : tests)
    {
        SCOPED_TRACE(test.name);
        FipsKnownAnswerTest broken = test;
        // Flips one bit of the expected answer and leaves the computation alone, which shows that
        // the result really is compared, down to its last byte.
        broken.expected.back() ^= 0x01;
        std::vector<FipsKnownAnswerTest> withBroken = tests;
        // The broken test comes after the seven good ones, so Run has to get through the whole
        // list and name the right one. Its name is the same as that of the good test it was copied
        // from.
        withBroken.push_back(broken);
        EXPECT_FALSE(FipsSelfTest::Run(withBroken));
        const std::string text = FipsMode::TakeFirstErrorText();
        EXPECT_NE(std::string::npos, text.find(":FIPS mode::known-answer self test failed (" + test.name + ")"))
            << text;
        // The failure must have queued one error and no more; anything left would be blamed on a
        // later check.
        EXPECT_EQ(0u, ERR_peek_error());
    }
}

TEST_F(FipsModeTest, AFailedSelfTestLeavesFipsModeOffWithTheFailureQueued)
{
    // The call succeeds but its output ends in 3 where 4 is expected.
    const std::vector<FipsKnownAnswerTest> failing = {
        {"wrong answer", [](std::vector<unsigned char>& output) { output = {1, 2, 3}; return true; }, {1, 2, 4}},
    };
    // This call writes nothing and the expected answer is empty, so a comparison alone could pass
    // it. The returned false has to count as a failure by itself.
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
    // With nothing queued the text is empty, so callers need not look at the queue first.
    EXPECT_EQ("", FipsMode::TakeFirstErrorText());
}

TEST_F(FipsModeTest, DigestChecksPassOutsideFipsMode)
{
    unsigned long queued = 0;
    // MD5 is refused in the next test; here the mode is off, and the same call must pass and queue
    // nothing.
    EXPECT_EQ(Verdict::Approved,
              Judge([] { return FipsMode::CheckDigest(NID_md5, FipsAlgorithmUse::SignatureDigest); }, queued));
}

TEST_F(FipsModeTest, DigestsInFipsMode)
{
    EnableFipsMode();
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
        SCOPED_TRACE(OBJ_nid2sn(c.nid));
        unsigned long queued = 0;
        const Verdict verdict =
            Judge([&] { return FipsMode::CheckDigest(c.nid, FipsAlgorithmUse::SignatureDigest); }, queued);
        EXPECT_STREQ(VerdictName(c.verdict), VerdictName(verdict));
        if (verdict == Verdict::Refused)
        {
            // The error code itself carries the algorithm and its use, so both can be read back
            // later from the number alone.
            EXPECT_EQ(c.nid, FipsMode::GetRefusedAlgorithm(queued));
            EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::SignatureDigest), FipsMode::GetRefusedUse(queued));
            // For MD5 the text holds ":FIPS mode::MD5 for signature digest disabled for fips",
            // with the name taken from OpenSSL's short names.
            const std::string text = ErrorCategoryOpenssl::Instance().message(static_cast<int>(queued));
            EXPECT_NE(std::string::npos,
                      text.find(std::string(":FIPS mode::") + OBJ_nid2sn(c.nid) + " for signature digest disabled for fips"))
                << text;
        }
    }
}

// Unknown leaves the switch and becomes "unsupported", the same word that VerdictName uses, so the
// table below can hold verdicts for both standards.
const char* StatusName(FipsAlgorithmStatus status)
{
    switch (status)
    {
    case FipsAlgorithmStatus::Approved:
        return "approved";
    case FipsAlgorithmStatus::Refused:
        return "refused";
    case FipsAlgorithmStatus::Unknown:
        break;
    }
    return "unsupported";
}

// What each module's tables say of a cipher, for both standards.
TEST_F(FipsModeTest, CiphersByStandard)
{
    struct Case
    {
        int nid;
        Verdict fips1402;
        Verdict fips1403;
    };
    const Case cases[] = {
        {NID_aes_128_cbc, Verdict::Approved, Verdict::Approved},
        {NID_aes_256_cbc, Verdict::Approved, Verdict::Approved},
        {NID_aes_256_gcm, Verdict::Approved, Verdict::Approved},
        {NID_aes_192_ctr, Verdict::Approved, Verdict::Approved},
        {NID_des_ede3_cbc, Verdict::Approved, Verdict::Approved},
        {NID_des_ede_cbc, Verdict::Refused, Verdict::Refused},
        {NID_des_cbc, Verdict::Refused, Verdict::Refused},
        {NID_rc2_40_cbc, Verdict::Refused, Verdict::Refused},
        {NID_rc4, Verdict::Refused, Verdict::Refused},
        {NID_bf_cbc, Verdict::Refused, Verdict::Refused},
        {NID_camellia_256_cbc, Verdict::Refused, Verdict::Refused},
        // AES key wrap came with 1.0.2 without a FIPS flag; with padding only in 1.1.0.
        {NID_id_aes256_wrap, Verdict::Refused, Verdict::Approved},
        {NID_id_aes256_wrap_pad, Verdict::Unsupported, Verdict::Approved},
        {NID_rc5_cbc, Verdict::Unsupported, Verdict::Unsupported},
        {NID_aria_128_cbc, Verdict::Unsupported, Verdict::Refused},
        {NID_chacha20, Verdict::Unsupported, Verdict::Refused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(OBJ_nid2sn(c.nid));
        // The standard is an argument, so both tables can be asked in one run without switching
        // the mode on. ARIA, for example, is unsupported under the first and refused under the
        // second: there it is known but not allowed.
        EXPECT_STREQ(VerdictName(c.fips1402), StatusName(FipsMode::ClassifyCipher(FipsStandard::Fips1402, c.nid)));
        EXPECT_STREQ(VerdictName(c.fips1403), StatusName(FipsMode::ClassifyCipher(FipsStandard::Fips1403, c.nid)));
    }
}

// secp256k1 loaded in 1.0.2's module, not in 3.5's provider; both have the NIST curves.
TEST_F(FipsModeTest, CurvesByStandard)
{
    for (const int curve : {NID_X9_62_prime192v1, NID_secp224r1, NID_X9_62_prime256v1, NID_secp521r1, NID_sect163k1,
                            NID_sect163r2, NID_sect571r1})
    {
        SCOPED_TRACE(OBJ_nid2sn(curve));
        EXPECT_TRUE(FipsMode::HasCurve(FipsStandard::Fips1402, curve));
        EXPECT_TRUE(FipsMode::HasCurve(FipsStandard::Fips1403, curve));
    }
    EXPECT_TRUE(FipsMode::HasCurve(FipsStandard::Fips1402, NID_secp256k1));
    EXPECT_FALSE(FipsMode::HasCurve(FipsStandard::Fips1403, NID_secp256k1));
    // Curves that neither standard has. They show that the lookup says no to a valid OpenSSL curve
    // and does not just accept whatever has a number.
    for (const int curve : {NID_brainpoolP256r1, NID_sm2, NID_X9_62_prime239v1})
    {
        SCOPED_TRACE(OBJ_nid2sn(curve));
        EXPECT_FALSE(FipsMode::HasCurve(FipsStandard::Fips1402, curve));
        EXPECT_FALSE(FipsMode::HasCurve(FipsStandard::Fips1403, curve));
    }
}

TEST_F(FipsModeTest, OnlyOurRefusalCountsAsRefusal)
{
    EnableFipsMode();
    FipsMode::QueueRefusal(NID_rc2_40_cbc, FipsAlgorithmUse::CertificateBagEncryption);
    // Each error is taken off before the next is queued, so the two codes cannot be mixed up.
    const unsigned long refusal = ERR_get_error();
    FipsMode::QueueSelfTestFailure("x");
    const unsigned long selfTest = ERR_get_error();

    EXPECT_TRUE(FipsMode::IsRefusal(refusal));
    EXPECT_EQ(NID_rc2_40_cbc, FipsMode::GetRefusedAlgorithm(refusal));
    EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::CertificateBagEncryption), FipsMode::GetRefusedUse(refusal));
    // Near misses for a refusal: no error, our own self-test failure, another library's error, and
    // two codes that reuse the refusal's reason number under the PKCS12 library and under the
    // system flag. The last two show that the reason number alone must not decide; the library has
    // to match as well.
    const unsigned long others[] = {0,
                                    selfTest,
                                    ERR_PACK(ERR_LIB_EVP, 0, EVP_R_UNSUPPORTED_CIPHER),
                                    ERR_PACK(ERR_LIB_PKCS12, 0, ERR_GET_REASON(refusal)),
                                    ERR_SYSTEM_FLAG | static_cast<unsigned long>(ERR_GET_REASON(refusal))};
    for (const unsigned long code : others)
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(FipsMode::IsRefusal(code));
        // For any other code both getters give 0, which for the algorithm is OpenSSL's undefined
        // identifier, and not bits cut from a foreign error.
        EXPECT_EQ(0, FipsMode::GetRefusedAlgorithm(code));
        EXPECT_EQ(0, FipsMode::GetRefusedUse(code));
    }
}

} // namespace
