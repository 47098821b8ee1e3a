// The TLS judgement over real keys and certificates made in the test, one table per standard.

#include "Tls/TlsCredentials.h"
#include "Tls/TlsReadiness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/err.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

using namespace Torvex::Tls;
using namespace Torvex::Tls::Test;
using Torvex::Crypto::FipsStandard;
using testing::HasSubstr;
using testing::Not;

namespace {

// The default issuer key. SharedKey makes a key once per description, so naming this string again
// yields the same key.
constexpr const char* rootKey = "rsa:2048";

// The issuer fields stay null, which makes the certificate self-signed. Its validity window is the
// default one, from a day before TestNow() to 30 days after.
CertificatePointer SelfSignedCa(const std::string& name, const char* keyDescription)
{
    CertificateRequest request;
    request.commonName = name;
    request.subjectKey = SharedKey(keyDescription);
    request.digest = EVP_sha256();
    request.certificateAuthority = true;
    return MakeCertificate(request);
}

// A self-signed leaf for the key, as `openssl req -x509` makes one.
Credentials SelfSigned(const char* keyDescription, const EVP_MD* digest = EVP_sha256())
{
    // No key usage is set, so the certificate carries no such extension. EdDSA callers must pass
    // nullptr as the digest, because the default is SHA-256.
    CertificateRequest request;
    request.commonName = "server.example";
    request.subjectKey = SharedKey(keyDescription);
    request.digest = digest;
    Credentials credentials;
    credentials.key = request.subjectKey;
    credentials.leaf = MakeCertificate(request);
    return credentials;
}

// Both bounds are seconds relative to TestNow(), negative for the past. For example, (-60L *
// 86400, -3600) is a window that closed an hour ago, and (3600, 30L * 86400) one that opens in an
// hour.
Credentials SelfSignedValid(long from, long to)
{
    CertificateRequest request;
    request.commonName = "server.example";
    request.subjectKey = SharedKey("rsa:2048");
    request.digest = EVP_sha256();
    request.validFrom = from;
    request.validTo = to;
    Credentials credentials;
    credentials.key = request.subjectKey;
    credentials.leaf = MakeCertificate(request);
    return credentials;
}

// A leaf issued by a self-signed root that the file holds too. `leaf` names its own key and
// usages; the issuer's fields are filled in here.
Credentials IssuedByRoot(CertificateRequest leaf, const char* issuerKey = rootKey)
{
    // The request holds a raw pointer to the root, so this local keeps the root until the leaf is
    // made. Only then is it moved into the credentials.
    CertificatePointer root = SelfSignedCa("Test Root", issuerKey);
    leaf.commonName = "server.example";
    leaf.issuer = root.get();
    // The same description that SelfSignedCa was given, hence the same key. With another key the
    // leaf's signature would not verify against the root.
    leaf.issuerKey = SharedKey(issuerKey);
    if (leaf.subjectKey == nullptr)
    {
        leaf.subjectKey = SharedKey("rsa:2048");
    }
    // The digest depends on the key that signs, not on the leaf's own key. An x25519 leaf under
    // the RSA root gets SHA-256, while an Ed25519 issuer keeps the null digest. A digest the
    // caller has already chosen is left alone.
    if (leaf.digest == nullptr && EVP_PKEY_get_base_id(leaf.issuerKey) != EVP_PKEY_ED25519)
    {
        leaf.digest = EVP_sha256();
    }
    Credentials credentials;
    credentials.key = leaf.subjectKey;
    credentials.leaf = MakeCertificate(leaf);
    credentials.Add(std::move(root));
    return credentials;
}

// A partly filled request: common name, issuer and digest are still unset. IssuedByRoot completes
// it; code that calls MakeCertificate directly has to set what it needs first.
CertificateRequest Leaf(const char* keyDescription, const std::string& keyUsage = "",
                        const std::string& extendedKeyUsage = "")
{
    CertificateRequest request;
    request.subjectKey = SharedKey(keyDescription);
    request.keyUsage = keyUsage;
    request.extendedKeyUsage = extendedKeyUsage;
    return request;
}

// IssuedByRoot fills in a digest only when there is none, so this one survives. It weakens the
// leaf's signature alone, since the root is still signed with SHA-256.
CertificateRequest LeafSignedWith(const EVP_MD* digest)
{
    CertificateRequest request = Leaf("rsa:2048");
    request.digest = digest;
    return request;
}

// The defaults describe a chain that passes under both standards. A scenario changes the one field
// it is about, so a failure can be traced to that field.
struct IntermediateShape
{
    // False leaves the intermediate out of the credentials, although it is still made and still
    // signs the leaf.
    bool held = true;
    bool certificateAuthority = true;
    long validTo = 30L * 86400;
    std::string commonName = "Test Intermediate";
};

// leaf <- intermediate <- root; the file holds the root and, when `held`, the intermediate.
Credentials ThroughIntermediate(const IntermediateShape& shape)
{
    CertificatePointer root = SelfSignedCa("Test Root", rootKey);
    CertificateRequest middle;
    middle.commonName = shape.commonName;
    // Each level has a different key: RSA for the root, P-256 for the intermediate, P-384 for the
    // leaf. A signature checked against the wrong level therefore cannot verify.
    middle.subjectKey = SharedKey("ec:P-256");
    middle.issuer = root.get();
    middle.issuerKey = SharedKey(rootKey);
    middle.digest = EVP_sha256();
    middle.certificateAuthority = shape.certificateAuthority;
    middle.validTo = shape.validTo;
    CertificatePointer intermediate = MakeCertificate(middle);
    CertificateRequest leaf = Leaf("ec:P-384");
    leaf.commonName = "server.example";
    // The leaf takes its issuer name from the intermediate, so the intermediate has to exist here
    // even when the file will not hold it.
    leaf.issuer = intermediate.get();
    leaf.issuerKey = middle.subjectKey;
    leaf.digest = EVP_sha384();
    Credentials credentials;
    credentials.key = leaf.subjectKey;
    credentials.leaf = MakeCertificate(leaf);
    // When it is not held, the intermediate is freed on return. The leaf still carries its name as
    // issuer, which gives the missing-intermediate case.
    if (shape.held)
    {
        credentials.Add(std::move(intermediate));
    }
    credentials.Add(std::move(root));
    return credentials;
}

// A name and the function that builds its credentials. The name is what joins a scenario to its
// rows in the two tables. Because `make` is a plain function pointer, the lambdas cannot capture,
// and the keys and certificates are made when a test asks for them, not when the array is set up.
struct Scenario
{
    const char* name;
    Credentials (*make)();
};

// The kinds of credentials both tables judge.
const Scenario scenarios[] = {
    {"rsa-512", [] { return SelfSigned("rsa:512"); }},
    {"rsa-1024", [] { return SelfSigned("rsa:1024"); }},
    {"rsa-2048", [] { return SelfSigned("rsa:2048"); }},
    {"rsa-pss-2048", [] { return SelfSigned("rsa-pss:2048"); }},
    {"dsa-1024", [] { return SelfSigned("dsa:1024"); }},
    {"dsa-2048", [] { return SelfSigned("dsa:2048"); }},
    {"ec-p192", [] { return SelfSigned("ec:P-192"); }},
    {"ec-p224", [] { return SelfSigned("ec:P-224"); }},
    {"ec-p256", [] { return SelfSigned("ec:P-256"); }},
    {"ec-p521", [] { return SelfSigned("ec:P-521", EVP_sha512()); }},
    {"ec-p256-explicit", [] { return SelfSigned("ec-explicit:P-256"); }},
    {"ec-secp256k1", [] { return SelfSigned("ec:secp256k1"); }},
    {"ec-brainpool", [] { return SelfSigned("ec:brainpoolP256r1"); }},
    {"ed25519", [] { return SelfSigned("ed25519", nullptr); }},
    {"ed448", [] { return SelfSigned("ed448", nullptr); }},
    {"x25519", [] { return IssuedByRoot(Leaf("x25519")); }},
    {"leaf-md5", [] { return IssuedByRoot(LeafSignedWith(EVP_md5())); }},
    {"leaf-sha1", [] { return IssuedByRoot(LeafSignedWith(EVP_sha1())); }},
    {"self-signed-md5", [] { return SelfSigned("rsa:2048", EVP_md5()); }},
    {"issuer-rsa-1024", [] { return IssuedByRoot(Leaf("rsa:2048"), "rsa:1024"); }},
    {"mismatched-key",
     [] {
         // The certificate is made for the RSA key and the key is swapped afterwards, so both
         // halves are sound and only the pairing is wrong.
         Credentials credentials = SelfSigned("rsa:2048");
         credentials.key = SharedKey("ec:P-256");
         return credentials;
     }},
    {"expired", [] { return SelfSignedValid(-60L * 86400, -3600); }},
    {"not-yet-valid", [] { return SelfSignedValid(3600, 30L * 86400); }},
    {"ku-non-repudiation", [] { return IssuedByRoot(Leaf("rsa:2048", "critical,nonRepudiation")); }},
    {"ku-key-encipherment-rsa", [] { return IssuedByRoot(Leaf("rsa:2048", "critical,keyEncipherment")); }},
    {"ku-digital-signature-ec", [] { return IssuedByRoot(Leaf("ec:P-256", "critical,digitalSignature")); }},
    {"ku-key-agreement-ec", [] { return IssuedByRoot(Leaf("ec:P-256", "critical,keyAgreement")); }},
    {"eku-server", [] { return IssuedByRoot(Leaf("rsa:2048", "", "serverAuth,clientAuth")); }},
    {"eku-client-only", [] { return IssuedByRoot(Leaf("rsa:2048", "", "clientAuth")); }},
    {"eku-any-only", [] { return IssuedByRoot(Leaf("rsa:2048", "", "anyExtendedKeyUsage")); }},
    {"with-intermediate", [] { return ThroughIntermediate({}); }},
    {"missing-intermediate",
     [] {
         IntermediateShape shape;
         shape.held = false;
         return ThroughIntermediate(shape);
     }},
    {"intermediate-not-ca",
     [] {
         // The intermediate still signs the leaf, so names and signatures fit together. What is
         // missing is its right to act as an issuer.
         IntermediateShape shape;
         shape.certificateAuthority = false;
         return ThroughIntermediate(shape);
     }},
    {"intermediate-expired",
     [] {
         // The window opened a day ago and closed an hour ago. The leaf and the root keep their
         // default windows, so the fault is found in the chain and not in the leaf's validity.
         IntermediateShape shape;
         shape.validTo = -3600;
         return ThroughIntermediate(shape);
     }},
    {"self-signed-ku-without-cert-sign",
     [] {
         // SelfSigned takes no key usage, so the request is completed by hand. The certificate is
         // its own issuer, yet its usages lack keyCertSign. The 140-2 table expects the chain
         // check to fail on this, and the 140-3 table expects a pass.
         CertificateRequest request = Leaf("rsa:2048", "critical,digitalSignature,keyEncipherment");
         request.commonName = "server.example";
         request.digest = EVP_sha256();
         Credentials credentials;
         credentials.key = request.subjectKey;
         credentials.leaf = MakeCertificate(request);
         return credentials;
     }},
};

// Builds fresh certificates on each call. A table row with an unknown name throws, so a misspelt
// row fails its test instead of being skipped.
Credentials Make(const std::string& name)
{
    const auto found = std::find_if(std::begin(scenarios), std::end(scenarios),
                                    [&](const Scenario& scenario) { return name == scenario.name; });
    if (found == std::end(scenarios))
    {
        throw std::invalid_argument("no scenario " + name);
    }
    return found->make();
}

// Judges at TestNow(), the time the validity windows are placed around, and not at the system
// clock. Otherwise the expiry results could change with the moment of the run.
TlsReadiness Judge(const Credentials& credentials, FipsStandard standard)
{
    return TlsReadiness::Judge(credentials.key, credentials.leaf.get(), credentials.others.get(), standard,
                               std::chrono::system_clock::from_time_t(TestNow()));
}

// One row: the check that fails (none when absent), how, and words its reason must hold.
struct Expectation
{
    const char* scenario;
    std::optional<TlsCheck> failing;
    // Read only when `failing` is set. Rows that expect no failure carry Pass and an empty string
    // to fill the fields.
    TlsCheckOutcome outcome;
    const char* reasonHolds;
};

// GoogleTest finds this by overload lookup and uses it to show the parameter. Without it a failing
// row would be shown as raw bytes.
void PrintTo(const Expectation& value, std::ostream* stream)
{
    *stream << value.scenario;
}

constexpr auto Pass = TlsCheckOutcome::Pass;
constexpr auto Fail = TlsCheckOutcome::Fail;
constexpr auto Tls13Only = TlsCheckOutcome::Tls13Only;

// Builds the row's credentials, judges them once and compares every check as well as the summary
// answers. A row allows at most one failing check, so a scenario with two defects that are both
// reported cannot be expressed here.
void ExpectJudgement(const Expectation& row, FipsStandard standard)
{
    const Credentials credentials = Make(row.scenario);
    // Making the credentials may leave errors behind. With the queue emptied first, an error found
    // after the judgement must come from the judgement.
    ERR_clear_error();
    const TlsReadiness readiness = Judge(credentials, standard);
    EXPECT_EQ(ERR_peek_error(), 0UL) << "the judgement leaves the error queue as it was";

    // An assertion that ends the function, since the loop below takes each position as the number
    // of a check. A new check needs this count raised.
    ASSERT_EQ(readiness.Checks().size(), 7U);
    for (std::size_t index = 0; index < readiness.Checks().size(); ++index)
    {
        const TlsCheckResult& check = readiness.Checks()[index];
        // The position in Checks() must equal the enumerator's value, so reordering TlsCheck
        // without reordering the results fails here.
        EXPECT_EQ(check.check, static_cast<TlsCheck>(index)) << "every check once, in order";
        EXPECT_FALSE(check.found.empty()) << TlsCheckId(check.check);
        // An empty optional equals no check, so a row without a failure takes the other branch for
        // all seven.
        if (row.failing == check.check)
        {
            EXPECT_EQ(check.outcome, row.outcome) << TlsCheckId(check.check) << ": " << check.reason;
            EXPECT_THAT(check.reason, HasSubstr(row.reasonHolds)) << TlsCheckId(check.check);
        }
        else
        {
            // A check that passes must still say what it found, but must give no reason.
            EXPECT_TRUE(check.Passed()) << TlsCheckId(check.check) << " (" << check.found << "): " << check.reason;
            EXPECT_TRUE(check.reason.empty());
        }
    }
    const std::vector<TlsCheckResult> findings = readiness.Findings();
    // Stops before front() would be called on an empty vector.
    ASSERT_EQ(findings.size(), row.failing ? 1U : 0U);
    if (row.failing)
    {
        EXPECT_EQ(findings.front().check, *row.failing);
    }
    // Ready() and TLS 1.2 need a row without findings. An outcome of Tls13Only already makes both
    // false.
    EXPECT_EQ(readiness.Ready(), !row.failing);
    EXPECT_EQ(readiness.CompletesTls12(), !row.failing);
    // Never true under 140-2, even when all checks pass. Under 140-3, ku-key-agreement-ec is the
    // row that separates the versions: its outcome is Tls13Only, so TLS 1.2 is expected to be
    // false and TLS 1.3 true.
    EXPECT_EQ(readiness.CompletesTls13(),
              standard == FipsStandard::Fips1403 && (!row.failing || row.outcome == Tls13Only));
}

// FIPS 140-2: OpenSSL 1.0.2's module and TLS 1.2, as measured.
const Expectation fips1402[] = {
    {"rsa-512", TlsCheck::ServerKey, Fail, "digest too big for rsa key"},
    {"rsa-1024", std::nullopt, Pass, ""},
    {"rsa-2048", std::nullopt, Pass, ""},
    {"rsa-pss-2048", TlsCheck::ServerKey, Fail, "no RSA-PSS"},
    {"dsa-1024", std::nullopt, Pass, ""},
    {"dsa-2048", std::nullopt, Pass, ""},
    {"ec-p192", std::nullopt, Pass, ""},
    {"ec-p224", std::nullopt, Pass, ""},
    {"ec-p256", std::nullopt, Pass, ""},
    {"ec-p521", std::nullopt, Pass, ""},
    {"ec-p256-explicit", std::nullopt, Pass, ""},
    {"ec-secp256k1", std::nullopt, Pass, ""},
    {"ec-brainpool", TlsCheck::ServerKey, Fail, "not a curve of the module"},
    {"ed25519", TlsCheck::ServerKey, Fail, "no EdDSA"},
    {"ed448", TlsCheck::ServerKey, Fail, "no EdDSA"},
    {"x25519", TlsCheck::ServerKey, Fail, "not a key for a TLS server signature"},
    {"leaf-md5", TlsCheck::SignatureStrength, Fail, "MD5 is disabled for fips"},
    {"leaf-sha1", std::nullopt, Pass, ""},
    {"self-signed-md5", std::nullopt, Pass, ""},
    {"issuer-rsa-1024", std::nullopt, Pass, ""},
    {"mismatched-key", TlsCheck::KeyMatch, Fail, "does not belong"},
    {"expired", TlsCheck::Validity, Fail, "expired"},
    {"not-yet-valid", TlsCheck::Validity, Fail, "not yet valid"},
    {"ku-non-repudiation", TlsCheck::KeyUsage, Fail, "unsuitable certificate purpose"},
    {"ku-key-encipherment-rsa", std::nullopt, Pass, ""},
    {"ku-digital-signature-ec", std::nullopt, Pass, ""},
    {"ku-key-agreement-ec", TlsCheck::KeyUsage, Fail, "no TLS 1.3"},
    {"eku-server", std::nullopt, Pass, ""},
    {"eku-client-only", TlsCheck::ExtendedKeyUsage, Fail, "serverAuth"},
    {"eku-any-only", TlsCheck::ExtendedKeyUsage, Fail, "serverAuth"},
    {"with-intermediate", std::nullopt, Pass, ""},
    {"missing-intermediate", TlsCheck::Chain, Fail, "unable to get local issuer certificate"},
    {"intermediate-not-ca", TlsCheck::Chain, Fail, "invalid CA certificate"},
    {"intermediate-expired", TlsCheck::Chain, Fail, "has expired"},
    {"self-signed-ku-without-cert-sign", TlsCheck::Chain, Fail, "keyCertSign"},
};

// FIPS 140-3: OpenSSL 3.5's FIPS provider, default security level 2, TLS 1.2 and 1.3.
const Expectation fips1403[] = {
    {"rsa-512", TlsCheck::ServerKey, Fail, "ee key too small"},
    {"rsa-1024", TlsCheck::ServerKey, Fail, "ee key too small"},
    {"rsa-2048", std::nullopt, Pass, ""},
    {"rsa-pss-2048", std::nullopt, Pass, ""},
    {"dsa-1024", TlsCheck::ServerKey, Fail, "ee key too small"},
    {"dsa-2048", TlsCheck::ServerKey, Fail, "no DSS suite"},
    {"ec-p192", TlsCheck::ServerKey, Fail, "ee key too small"},
    {"ec-p224", TlsCheck::ServerKey, Fail, "no shared cipher"},
    {"ec-p256", std::nullopt, Pass, ""},
    {"ec-p521", std::nullopt, Pass, ""},
    {"ec-p256-explicit", std::nullopt, Pass, ""},
    {"ec-secp256k1", TlsCheck::ServerKey, Fail, "not a curve of the FIPS provider"},
    {"ec-brainpool", TlsCheck::ServerKey, Fail, "not a curve of the FIPS provider"},
    {"ed25519", std::nullopt, Pass, ""},
    {"ed448", std::nullopt, Pass, ""},
    {"x25519", TlsCheck::ServerKey, Fail, "not a key for a TLS server signature"},
    {"leaf-md5", TlsCheck::SignatureStrength, Fail, "39 bits"},
    {"leaf-sha1", TlsCheck::SignatureStrength, Fail, "63 bits"},
    {"self-signed-md5", std::nullopt, Pass, ""},
    {"issuer-rsa-1024", TlsCheck::SignatureStrength, Fail, "ca key too small"},
    {"mismatched-key", TlsCheck::KeyMatch, Fail, "does not belong"},
    {"expired", TlsCheck::Validity, Fail, "expired"},
    {"not-yet-valid", TlsCheck::Validity, Fail, "not yet valid"},
    {"ku-non-repudiation", TlsCheck::KeyUsage, Fail, "unsuitable certificate purpose"},
    {"ku-key-encipherment-rsa", std::nullopt, Pass, ""},
    {"ku-digital-signature-ec", std::nullopt, Pass, ""},
    {"ku-key-agreement-ec", TlsCheck::KeyUsage, Tls13Only, "only TLS 1.3"},
    {"eku-server", std::nullopt, Pass, ""},
    {"eku-client-only", TlsCheck::ExtendedKeyUsage, Fail, "serverAuth"},
    {"eku-any-only", TlsCheck::ExtendedKeyUsage, Fail, "serverAuth"},
    {"with-intermediate", std::nullopt, Pass, ""},
    {"missing-intermediate", TlsCheck::Chain, Fail, "unable to get local issuer certificate"},
    {"intermediate-not-ca", TlsCheck::Chain, Fail, "invalid CA certificate"},
    {"intermediate-expired", TlsCheck::Chain, Fail, "has expired"},
    {"self-signed-ku-without-cert-sign", std::nullopt, Pass, ""},
};

// Each table has its own fixture class because GoogleTest runs a TEST_P with all instantiations of
// its suite. With a shared class, every row would be judged under both standards.
class TlsReadiness1402Test : public testing::TestWithParam<Expectation>
{
};

TEST_P(TlsReadiness1402Test, JudgesAsOpenSsl102sModuleServes)
{
    ExpectJudgement(GetParam(), FipsStandard::Fips1402);
}

// No name generator is given, so the tests are numbered by row: the one ending in /0 is rsa-512,
// and inserting a row shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Credentials, TlsReadiness1402Test, testing::ValuesIn(fips1402));

class TlsReadiness1403Test : public testing::TestWithParam<Expectation>
{
};

TEST_P(TlsReadiness1403Test, JudgesAsOpenSsl35sProviderServes)
{
    ExpectJudgement(GetParam(), FipsStandard::Fips1403);
}

INSTANTIATE_TEST_SUITE_P(Credentials, TlsReadiness1403Test, testing::ValuesIn(fips1403));

// A count of exactly one catches a scenario that was left out of a table and one that was listed
// twice. The opposite mistake, a row without a scenario, is caught by the throw in Make.
TEST(TlsReadinessTest, EveryScenarioHasARowInEachTable)
{
    for (const Scenario& scenario : scenarios)
    {
        const auto named = [&](const Expectation& row) { return std::strcmp(row.scenario, scenario.name) == 0; };
        EXPECT_EQ(std::count_if(std::begin(fips1402), std::end(fips1402), named), 1) << scenario.name;
        EXPECT_EQ(std::count_if(std::begin(fips1403), std::end(fips1403), named), 1) << scenario.name;
    }
}

// A missing issuer is named as data, apart from the reason, exactly as the certificate has it.
TEST(TlsReadinessTest, MissingIssuerIsNamedApartFromTheReason)
{
    IntermediateShape shape;
    shape.held = false;
    // The last two bytes are one UTF-8 letter outside ASCII. They must come back unchanged, so
    // escaping or converting the name inside the judgement would fail the test.
    shape.commonName = "Zwischenstelle \xC3\xA9";
    const Credentials credentials = ThroughIntermediate(shape);
    for (const FipsStandard standard : {FipsStandard::Fips1402, FipsStandard::Fips1403})
    {
        // Copied by value, because the TlsReadiness is a temporary that is gone after this
        // statement. Chain is expected to be the last check, which the next line confirms before
        // the name is compared.
        const TlsCheckResult chain = Judge(credentials, standard).Checks().back();
        ASSERT_EQ(chain.check, TlsCheck::Chain);
        EXPECT_EQ(chain.outsideName, "CN=Zwischenstelle \xC3\xA9");
        EXPECT_THAT(chain.reason, Not(HasSubstr("Zwischenstelle")));
        EXPECT_THAT(chain.found, Not(HasSubstr("Zwischenstelle")));
    }
}

// `validTo` is in seconds from TestNow(), and `days` is the expected count, rounded down.
struct ExpiryCase
{
    long validTo;
    long days;
};

void PrintTo(const ExpiryCase& value, std::ostream* stream)
{
    *stream << "valid-to-" << value.validTo << "s";
}

class TlsReadinessExpiryTest : public testing::TestWithParam<ExpiryCase>
{
};

// Rounding goes towards the past, not towards zero. An hour left gives 0, an hour too late gives
// -1, and two days and one second too late (-172801 seconds) gives -3. Division that truncates
// would give 0 and -2 for the last two.
TEST_P(TlsReadinessExpiryTest, CountsWholeDaysUntilTheLeafExpires)
{
    const Credentials credentials = SelfSignedValid(-86400, GetParam().validTo);
    EXPECT_EQ(Judge(credentials, FipsStandard::Fips1403).DaysUntilExpiry(), std::optional<long>(GetParam().days));
}

INSTANTIATE_TEST_SUITE_P(Validity, TlsReadinessExpiryTest,
                         testing::Values(ExpiryCase{10L * 86400 + 3600, 10}, ExpiryCase{3600, 0},
                                         ExpiryCase{-3600, -1}, ExpiryCase{-2L * 86400 - 1, -3},
                                         ExpiryCase{400L * 86400, 400}));

// Null inputs are a valid call and still produce the full list of checks, each with a finding.
// There is no leaf to take an end date from, so the days are absent instead of zero.
TEST(TlsReadinessTest, WithoutKeyOrCertificateEveryCheckFails)
{
    const TlsReadiness readiness =
        TlsReadiness::Judge(nullptr, nullptr, nullptr, FipsStandard::Fips1403,
                            std::chrono::system_clock::from_time_t(TestNow()));
    EXPECT_EQ(readiness.Findings().size(), readiness.Checks().size());
    EXPECT_FALSE(readiness.Ready());
    EXPECT_FALSE(readiness.CompletesTls13());
    EXPECT_FALSE(readiness.DaysUntilExpiry().has_value());
}

} // namespace
