/*
 * Checks the text that ContainerAlgorithmReport gives for containers built with chosen algorithms.
 * Each row pairs a layout with its full expected listing; with FIPS mode on, the loop builds the
 * container, makes and formats the report with the matching password, and compares the whole text.
 * The rows cover three verdicts: allowed, refused and not supported.
 */
#include "Quorvel/ContainerAlgorithmReport.h"

#include "Utility/Security/FipsMode.h"
#include "Utility/Security/Pkcs12Fixtures.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <string>

using Torvex::ContainerAlgorithmReport;
using Torvex::Utility::Security::FipsMode;
using namespace Pkcs12Fixtures;

namespace {

const char* const password = "Quorvel-test-1";

// The listing says of each algorithm what opening the container in FIPS mode does with it.
TEST(ContainerAlgorithmReportTest, VerdictsFollowFipsMode)
{
    const Protection aes256 = Pbes2(NID_aes_256_cbc);
    struct Case
    {
        std::string name;
        ContainerLayout layout;
        std::string expected;
    };
    // Key and certificate protection are set apart, so a row can vary one and leave the other at
    // AES-256. Rows that omit macWrittenAs expect the MAC under the name of macDigest itself.
    const auto layout = [](Protection key, Protection certificates, int macDigest, int macWrittenAs = NID_undef) {
        ContainerLayout made;
        made.key = key;
        made.certificates = certificates;
        made.macDigest = macDigest;
        made.macWrittenAs = macWrittenAs;
        made.password = password;
        return made;
    };
    const std::string pbes2Aes = "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)";
    const std::string aesCertificates = "certificate bag encryption: " + pbes2Aes + ": allowed in FIPS mode\n";
    const std::string aesKey = "key bag encryption: " + pbes2Aes + ": allowed in FIPS mode\n";
    // Where a row gives a second identifier, the expected text follows that one: NID_md5 with
    // NID_md2 expects "MAC: MD2: not supported in FIPS mode", while NID_md5 alone expects "MAC:
    // MD5: refused in FIPS mode".
    const Case cases[] = {
        {"MAC named sha1WithRSA", layout(aes256, aes256, NID_sha1, NID_sha1WithRSA),
         "MAC: RSA-SHA1-2: allowed in FIPS mode\n" + aesCertificates + aesKey},
        {"MAC named dsaWithSHA1-old", layout(aes256, aes256, NID_sha1, NID_dsaWithSHA1_2),
         "MAC: DSA-SHA1-old: refused in FIPS mode\n" + aesCertificates + aesKey},
        {"MAC named ecdsa-with-SHA256", layout(aes256, aes256, NID_sha256, NID_ecdsa_with_SHA256),
         "MAC: ecdsa-with-SHA256: not supported in FIPS mode\n" + aesCertificates + aesKey},
        {"MD2 MAC", layout(aes256, aes256, NID_md5, NID_md2),
         "MAC: MD2: not supported in FIPS mode\n" + aesCertificates + aesKey},
        {"MD5 MAC", layout(aes256, aes256, NID_md5), "MAC: MD5: refused in FIPS mode\n" + aesCertificates + aesKey},
        {"PBES1 with MD2 and DES",
         layout(WrittenAs(Pbe(NID_pbeWithMD5AndDES_CBC), NID_pbeWithMD2AndDES_CBC), aes256, NID_sha256),
         "MAC: SHA256: allowed in FIPS mode\n" + aesCertificates +
             "key bag encryption: pbeWithMD2AndDES-CBC: not supported in FIPS mode\n"},
        {"PBES1 with MD5 and DES", layout(Pbe(NID_pbeWithMD5AndDES_CBC), aes256, NID_sha256),
         "MAC: SHA256: allowed in FIPS mode\n" + aesCertificates +
             "key bag encryption: pbeWithMD5AndDES-CBC: refused in FIPS mode\n"},
        {"RC5 in PBES2", layout(aes256, WrittenAs(Pbes2(NID_aes_128_cbc), NID_rc5_cbc), NID_sha256),
         "MAC: SHA256: allowed in FIPS mode\n"
         "certificate bag encryption: PBES2 (RC5-CBC, PBKDF2 with hmacWithSHA256): not supported in FIPS mode\n" +
             aesKey},
    };
    // ASSERT leaves the test at once if the mode cannot be enabled; the loop uses EXPECT, so a
    // mismatch in one row still lets the others run and Disable be reached.
    ASSERT_TRUE(FipsMode::Enable()) << FipsMode::TakeFirstErrorText();
    const std::string known = password;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = BuildContainer(c.layout);
        EXPECT_EQ(c.expected, ContainerAlgorithmReport::Format(ContainerAlgorithmReport::Make(der.data(), der.size(), &known)));
        // OpenSSL's error queue belongs to the thread and outlives the call. Peeking removes
        // nothing, so an entry left by one row can fail later rows too.
        EXPECT_EQ(0u, ERR_peek_error());
    }
    FipsMode::Disable();
}

} // namespace
