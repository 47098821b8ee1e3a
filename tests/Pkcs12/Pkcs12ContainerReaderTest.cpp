#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/KeyDerivationBudget.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Pkcs12/Pkcs12Reading.h"

#include "Support/TestFolder.h"
#include "Framework/ConfigurationManager.h"
#include "Crypto/OpenSslPointer.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Pkcs12ContainerReaderTests {

using Torvex::Pkcs12::FipsPolicy;
using Torvex::Pkcs12::Judgement;
using Torvex::Pkcs12::KeyDerivationBudget;
using Torvex::Pkcs12::Pkcs12ContainerReader;
using Torvex::Pkcs12::Pkcs12Reading;
using Torvex::Crypto::FipsStandard;
using Outcome = Pkcs12Reading::Outcome;
using namespace Pkcs12Fixtures;

const char* const Password = "Reader-Passw0rd";
const wchar_t* const PasswordWide = L"Reader-Passw0rd";
// "pässwörd-€"
const char* const NonAsciiPassword = "p\xC3\xA4ssw\xC3\xB6rd-\xE2\x82\xAC";
const wchar_t* const NonAsciiPasswordWide = L"p\u00E4ssw\u00F6rd-\u20AC";

const std::string WrongPassword = "wrong password, or the file is damaged (integrity check failed)";
const std::string UnknownAlgorithm = "uses an algorithm that FIPS mode does not know; see -explain";
const std::string Pbmac1Unknown = "uses a MAC digest that FIPS mode does not know (PBMAC1); see -explain";
const std::string Pkcs12KdfRefused = "FIPS mode refuses PKCS12KDF (MAC); see -explain";

// AES-256 under PBES2 with PBKDF2-HMAC-SHA-256 and a salt that the 140-3 provider approves.
const Protection Aes = WithSaltLength(Pbes2(NID_aes_256_cbc), 16);
const Protection TripleDes = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
const Protection Rc2Of40Bits = Pbe(NID_pbe_WithSHA1And40BitRC2_CBC);

const std::string AesText = "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)";

ContainerLayout Layout(Protection key, Protection certificates, int macDigest)
{
    ContainerLayout layout;
    layout.key = key;
    layout.certificates = certificates;
    layout.macDigest = macDigest;
    layout.password = Password;
    return layout;
}

// The container with its classic MAC replaced by PBMAC1 (HMAC-SHA-256, PBKDF2-HMAC-SHA-256, 2048
// iterations, 16-byte salt); the MacData's own count, which PBMAC1 does not use, then written as
// `macDataCount` when given.
Bytes WithPbmac1(const ContainerLayout& layout, const char* macDataCount = nullptr)
{
    const Bytes der = BuildContainer(layout);
    const unsigned char* cursor = der.data();
    const Torvex::Crypto::detail::OpenSslPkcs12Pointer container(
        d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    if (container == nullptr)
    {
        return Bytes();
    }
    Torvex::Pkcs12::Pkcs12Pbmac1::Set(container.get(), layout.password, static_cast<int>(std::string(layout.password).size()),
                                      2048, 16, EVP_sha256());
    if (macDataCount != nullptr)
    {
        const ASN1_INTEGER* count = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &count, container.get());
        // Handed out read-only; rewritten in place on purpose.
        SetCount(const_cast<ASN1_INTEGER*>(count), macDataCount);
    }
    return Pkcs12Fixtures::Encode(container.get());
}

// What one reading should give: the answer, its reason (AnyReason: not checked) and lines the
// listing must hold.
const std::string AnyReason = "*";

struct Answer
{
    Outcome outcome;
    std::string reason;
    std::vector<std::string> lines;
};

struct ReaderCase
{
    std::string name;
    std::function<Bytes()> make;
    std::wstring password;
    Answer fips1402;
    Answer fips1403;
};

const char* OutcomeName(Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::Compliant:
        return "0 (compliant)";
    case Outcome::NotCompliant:
        return "1 (not compliant)";
    case Outcome::NotValidated:
        return "2 (not validated)";
    }
    return "?";
}

// What every reading must keep: a refusal answer rests on a refused judgement that its reason
// names; a compliant one on nothing refused or unknown; and the work stays within the bound.
void CheckInvariants(const Pkcs12Reading& reading)
{
    switch (reading.outcome)
    {
    case Outcome::NotCompliant:
    {
        ASSERT_LT(reading.decidingJudgement, reading.listing.size());
        const Judgement& deciding = reading.listing[reading.decidingJudgement];
        EXPECT_EQ(Judgement::Verdict::Refused, deciding.verdict);
        EXPECT_FALSE(deciding.refused.empty());
        EXPECT_NE(std::string::npos, reading.reason.find(deciding.refused)) << reading.reason;
        break;
    }
    case Outcome::Compliant:
        EXPECT_EQ("", reading.reason);
        EXPECT_EQ(Pkcs12Reading::NoJudgement, reading.decidingJudgement);
        for (const Judgement& judgement : reading.listing)
        {
            EXPECT_TRUE(judgement.LetsThrough()) << judgement.algorithm << ": " << Pkcs12Reading::VerdictText(judgement);
        }
        EXPECT_NE(nullptr, reading.contents.key);
        EXPECT_NE(nullptr, reading.contents.certificate);
        break;
    case Outcome::NotValidated:
        EXPECT_NE("", reading.reason);
        if (reading.decidingJudgement != Pkcs12Reading::NoJudgement)
        {
            ASSERT_LT(reading.decidingJudgement, reading.listing.size());
            EXPECT_FALSE(reading.listing[reading.decidingJudgement].LetsThrough());
            EXPECT_NE(Judgement::Verdict::Refused, reading.listing[reading.decidingJudgement].verdict);
        }
        break;
    }
    EXPECT_LE(reading.work, KeyDerivationBudget::DefaultLimit);
}

Pkcs12Reading ReadAndCheck(const Bytes& der, const std::wstring& password, FipsStandard standard,
                           const Answer& expected)
{
    SCOPED_TRACE(standard == FipsStandard::Fips1402 ? "FIPS 140-2" : "FIPS 140-3");
    Pkcs12Reading reading = Pkcs12ContainerReader::Read(View(der), password, FipsPolicy::For(standard));
    const std::string listing = reading.ListingText();
    EXPECT_STREQ(OutcomeName(expected.outcome), OutcomeName(reading.outcome)) << reading.reason << "\n" << listing;
    if (expected.reason != AnyReason)
    {
        EXPECT_EQ(expected.reason, reading.reason) << listing;
    }
    for (const std::string& line : expected.lines)
    {
        EXPECT_NE(std::string::npos, ("\n" + listing).find("\n" + line + "\n")) << "no line \"" << line << "\" in\n"
                                                                                << listing;
    }
    CheckInvariants(reading);
    EXPECT_EQ(0u, ERR_peek_error()) << "errors left in the queue";
    return reading;
}

void CheckCases(const std::vector<ReaderCase>& cases)
{
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = c.make();
        ASSERT_FALSE(der.empty());
        ReadAndCheck(der, c.password, FipsStandard::Fips1402, c.fips1402);
        ReadAndCheck(der, c.password, FipsStandard::Fips1403, c.fips1403);
    }
}

std::function<Bytes()> Api(const ContainerLayout& layout)
{
    return [layout] { return BuildContainer(layout); };
}

template <class Change>
std::function<Bytes()> Api(ContainerLayout layout, Change change)
{
    change(layout);
    return Api(layout);
}

std::function<Bytes()> Pbmac1(const ContainerLayout& layout)
{
    return [layout] { return WithPbmac1(layout); };
}

std::string Line(const char* use, const std::string& algorithm, const char* verdict)
{
    return std::string(use) + ": " + algorithm + ": " + verdict;
}

const char* const allowed = "allowed in FIPS mode";
const char* const refused = "refused in FIPS mode";
const char* const unsupported = "not supported in FIPS mode";

// Which algorithm decides, under each standard, in the order the walk meets them.
TEST(Pkcs12ContainerReaderTest, AlgorithmsDecideAsEachStandardSays)
{
    const Answer pbmac1Unknown{Outcome::NotValidated, Pbmac1Unknown, {Line("MAC", "PBMAC1", unsupported)}};
    const std::vector<ReaderCase> cases = {
        {"AES parts, classic SHA-256 MAC", Api(Layout(Aes, Aes, NID_sha256)), PasswordWide,
         {Outcome::Compliant,
          "",
          {Line("MAC", "SHA256", allowed), Line("certificate bag encryption", AesText, allowed),
           Line("key bag encryption", AesText, allowed), Line("private key", "rsaEncryption", allowed)}},
         {Outcome::NotCompliant, Pkcs12KdfRefused, {Line("MAC", "SHA256 (key from PKCS12KDF)", refused)}}},
        {"PBMAC1, AES parts", Pbmac1(Layout(Aes, Aes, NID_sha256)), PasswordWide, pbmac1Unknown,
         {Outcome::Compliant,
          "",
          {Line("MAC", "PBMAC1 (HMAC with SHA256, PBKDF2 with SHA256)", allowed),
           Line("certificate bag encryption", AesText, allowed), Line("key bag encryption", AesText, allowed)}}},
        // The byte-wise password opens the MAC and goes to the PKCS#12 key derivation of the part
        // and of the key bag inside it; the walk reads on past the refusal.
        {"RC2-40 key bag inside a triple-DES part, non-ASCII password in the byte-wise form",
         Api(Layout(Rc2Of40Bits, TripleDes, NID_sha1),
             [](ContainerLayout& layout) {
                 layout.keyPart = TripleDes;
                 layout.password = NonAsciiPassword;
                 layout.legacyPasswordForm = true;
             }),
         NonAsciiPasswordWide,
         {Outcome::NotCompliant,
          "FIPS mode refuses RC2-40-CBC (key bag encryption); see -explain",
          {Line("MAC", "SHA1", allowed),
           Line("certificate bag encryption", "pbeWithSHA1And3-KeyTripleDES-CBC", allowed),
           Line("key bag encryption", "pbeWithSHA1And40BitRC2-CBC", refused),
           Line("private key", "rsaEncryption", allowed)}},
         {Outcome::NotCompliant,
          Pkcs12KdfRefused,
          {Line("MAC", "SHA1 (key from PKCS12KDF)", refused),
           Line("certificate bag encryption", "pbeWithSHA1And3-KeyTripleDES-CBC", refused),
           Line("key bag encryption", "pbeWithSHA1And40BitRC2-CBC", refused)}}},
        // MD2 is in no OpenSSL here: the bytes are encrypted with MD5 and relabelled.
        {"pbeWithMD2AndDES-CBC key bag",
         Api(Layout(WrittenAs(Pbe(NID_pbeWithMD5AndDES_CBC), NID_pbeWithMD2AndDES_CBC), Aes, NID_sha256)),
         PasswordWide,
         {Outcome::NotValidated, UnknownAlgorithm, {Line("key bag encryption", "pbeWithMD2AndDES-CBC", unsupported)}},
         {Outcome::NotValidated, UnknownAlgorithm, {Line("key bag encryption", "pbeWithMD2AndDES-CBC", unsupported)}}},
        {"PBMAC1, RC2-40 certificate part", Pbmac1(Layout(Aes, Rc2Of40Bits, NID_sha256)), PasswordWide, pbmac1Unknown,
         {Outcome::NotCompliant,
          "FIPS mode refuses PBE-SHA1-RC2-40 (certificate bag encryption); see -explain",
          {Line("certificate bag encryption", "pbeWithSHA1And40BitRC2-CBC", refused),
           Line("key bag encryption", AesText, allowed)}}},
        {"PBMAC1, scrypt key bag", Pbmac1(Layout(Pbes2(NID_aes_256_cbc, NID_id_scrypt), Aes, NID_sha256)),
         PasswordWide, pbmac1Unknown,
         {Outcome::NotCompliant,
          "FIPS mode refuses id-scrypt (key bag encryption); see -explain",
          {Line("key bag encryption", "PBES2 (AES-256-CBC, id-scrypt)", refused)}}},
        // 140-2 stops at its first refusal, yet the listing goes on.
        {"MD5 MAC before an RC2-40 certificate part", Api(Layout(Aes, Rc2Of40Bits, NID_md5)), PasswordWide,
         {Outcome::NotCompliant,
          "FIPS mode refuses MD5 (MAC); see -explain",
          {Line("MAC", "MD5", refused), Line("certificate bag encryption", "pbeWithSHA1And40BitRC2-CBC", refused)}},
         // Which of the digest and the PKCS#12 key derivation 140-3 names first is the policy's.
         {Outcome::NotCompliant, AnyReason, {}}},
        {"RC4 key part before an RC2-40 certificate part",
         Api(Layout(Pbe(NID_pbe_WithSHA1And128BitRC4), Rc2Of40Bits, NID_sha256),
             [](ContainerLayout& layout) { layout.keyPartFirst = true; }),
         PasswordWide,
         {Outcome::NotCompliant,
          "FIPS mode refuses RC4 (key bag encryption); see -explain",
          {Line("key bag encryption", "pbeWithSHA1And128BitRC4", refused),
           Line("certificate bag encryption", "pbeWithSHA1And40BitRC2-CBC", refused)}},
         {Outcome::NotCompliant, Pkcs12KdfRefused, {}}},
        // 1.0.2 handed the absent password that verified the MAC on to PBKDF2, which its HMAC
        // refused to key with; the PKCS#12 schemes took it as the empty one.
        {"MAC made without a password, AES parts",
         Api(Layout(Aes, Aes, NID_sha256), [](ContainerLayout& layout) { layout.password = nullptr; }), L"",
         {Outcome::NotValidated,
          "the MAC was made without a password, and FIPS mode's PBKDF2 takes no absent password",
          {Line("certificate bag encryption", AesText, unsupported)}},
         {Outcome::NotCompliant, Pkcs12KdfRefused, {Line("certificate bag encryption", AesText, allowed)}}},
        {"MAC made without a password, triple-DES parts",
         Api(Layout(TripleDes, TripleDes, NID_sha256), [](ContainerLayout& layout) { layout.password = nullptr; }),
         L"", {Outcome::Compliant, "", {}}, {Outcome::NotCompliant, Pkcs12KdfRefused, {}}},
        // RC5 is in no OpenSSL here: the bytes are encrypted with AES-128 and relabelled.
        {"RC5 certificate part", Api(Layout(Aes, WrittenAs(Pbes2(NID_aes_128_cbc), NID_rc5_cbc), NID_sha256)),
         PasswordWide,
         {Outcome::NotValidated,
          UnknownAlgorithm,
          {Line("certificate bag encryption", "PBES2 (RC5-CBC, PBKDF2 with hmacWithSHA256)", unsupported)}},
         {Outcome::NotValidated,
          UnknownAlgorithm,
          {Line("certificate bag encryption", "PBES2 (RC5-CBC, PBKDF2 with hmacWithSHA256)", unsupported)}}},
        {"no MAC, AES parts", Api(Layout(Aes, Aes, NID_undef)), PasswordWide,
         {Outcome::NotValidated, "has no MAC (integrity check), so it cannot be validated", {}},
         {Outcome::Compliant, "", {Line("MAC", "none", allowed), Line("key bag encryption", AesText, allowed)}}},
        {"PBES2 with an 8-byte salt under PBMAC1", Pbmac1(Layout(Pbes2(NID_aes_256_cbc), Aes, NID_sha256)),
         PasswordWide, pbmac1Unknown,
         {Outcome::Compliant,
          "",
          {Line("key bag encryption", AesText,
                "allowed in FIPS mode, not approved (PBKDF2 salt of 8 bytes, under 16)")}}},
    };
    CheckCases(cases);
}

// A file that does not open with the password is not validated under 140-3, whatever it holds that
// the provider refuses; 140-2's module refused a MAC digest before it checked the password.
TEST(Pkcs12ContainerReaderTest, AWrongPasswordDecidesUnlessARefusalCameFirst)
{
    const std::vector<ReaderCase> cases = {
        {"classic SHA-256 MAC", Api(Layout(Aes, Aes, NID_sha256)), L"wrong",
         {Outcome::NotValidated, WrongPassword, {Line("MAC", "SHA256", allowed)}},
         {Outcome::NotValidated, WrongPassword, {Line("MAC", "SHA256 (key from PKCS12KDF)", refused)}}},
        {"classic MD5 MAC", Api(Layout(Aes, Aes, NID_md5)), L"wrong",
         {Outcome::NotCompliant, "FIPS mode refuses MD5 (MAC); see -explain", {Line("MAC", "MD5", refused)}},
         {Outcome::NotValidated, WrongPassword, {}}},
        {"PBMAC1, RC2-40 certificate part", Pbmac1(Layout(Aes, Rc2Of40Bits, NID_sha256)), L"wrong",
         {Outcome::NotValidated, Pbmac1Unknown, {}},
         {Outcome::NotValidated, WrongPassword, {}}},
        {"non-ASCII password with a trailing blank",
         Api(Layout(Aes, TripleDes, NID_sha1), [](ContainerLayout& layout) { layout.password = NonAsciiPassword; }),
         L"p\u00E4ssw\u00F6rd-\u20AC ", {Outcome::NotValidated, WrongPassword, {}},
         {Outcome::NotValidated, WrongPassword, {}}},
        {"an empty password for a file with one", Api(Layout(Aes, Aes, NID_sha256)), L"",
         {Outcome::NotValidated, WrongPassword, {}}, {Outcome::NotValidated, WrongPassword, {}}},
    };
    CheckCases(cases);
}

std::string UnusableCount(const char* use, const std::string& count)
{
    return std::string("the ") + use + " declares the iteration count " + count +
           ", which is not a usable count (1 to 2147483647)";
}

// A count that is no count stops the walk before anything is derived with it.
TEST(Pkcs12ContainerReaderTest, CountsThatAreNoCountAreNotValidated)
{
    const auto macCount = [](long long count) {
        return Api(Layout(Aes, Aes, NID_sha256), [count](ContainerLayout& layout) {
            layout.rewriteMacIterations = true;
            layout.macWrittenIterations = count;
        });
    };
    const auto both = [](const std::string& reason) {
        return Answer{Outcome::NotValidated, reason, {}};
    };
    const std::vector<ReaderCase> cases = {
        {"key bag count 0", Api(Layout(WrittenIterations(Aes, 0), Aes, NID_sha256)), PasswordWide,
         both(UnusableCount("key bag encryption", "0")), both(UnusableCount("key bag encryption", "0"))},
        {"certificate part count -5", Api(Layout(Aes, WrittenIterations(TripleDes, -5), NID_sha256)), PasswordWide,
         both(UnusableCount("certificate bag encryption", "-5")),
         both(UnusableCount("certificate bag encryption", "-5"))},
        {"key bag count 2^31", Api(Layout(WrittenIterations(TripleDes, 2147483648LL), Aes, NID_sha256)), PasswordWide,
         both(UnusableCount("key bag encryption", "2147483648")),
         both(UnusableCount("key bag encryption", "2147483648"))},
        {"classic MAC count 2^40", macCount(1LL << 40), PasswordWide, both(UnusableCount("MAC", "1099511627776")),
         both(UnusableCount("MAC", "1099511627776"))},
        {"classic MAC count 0", macCount(0), PasswordWide, both(UnusableCount("MAC", "0")),
         both(UnusableCount("MAC", "0"))},
    };
    CheckCases(cases);
}

// PBMAC1 takes its count from its own parameters: the MacData's count, whatever it says, is
// neither checked nor charged.
TEST(Pkcs12ContainerReaderTest, Pbmac1IgnoresTheMacDataCount)
{
    const ContainerLayout layout = Layout(Aes, Aes, NID_sha256);
    for (const char* count : {"0", "-5", "1180591620717411303424", "2048"})
    {
        SCOPED_TRACE(std::string("MacData count ") + count);
        const Bytes der = WithPbmac1(layout, count);
        ASSERT_FALSE(der.empty());
        const Pkcs12Reading reading = ReadAndCheck(der, PasswordWide, FipsStandard::Fips1403, {Outcome::Compliant, "", {}});
        // PBKDF2-HMAC-SHA-256 for the MAC's 32-byte key and for each AES-256 key: one block of
        // 2048 rounds each.
        EXPECT_EQ(3u * 2048u, reading.work);
    }
}

// Every derivation made is charged, each password form tried on the MAC among them: a file
// written with the older form of a non-ASCII password, or with the empty password (no password is
// tried first), costs a second MAC derivation. SHA-1 and SHA-256 rounds only, one block each for
// the MAC and AES-256, three for triple DES's key and IV, two for RC2-40's.
TEST(Pkcs12ContainerReaderTest, WorkCountsEveryDerivationMade)
{
    struct Case
    {
        const char* name;
        ContainerLayout layout;
        std::wstring password;
        std::uint64_t blocksOf2048;
    };
    ContainerLayout legacy = Layout(Rc2Of40Bits, TripleDes, NID_sha1);
    legacy.keyPart = TripleDes;
    legacy.password = NonAsciiPassword;
    legacy.legacyPasswordForm = true;
    ContainerLayout nonAscii = legacy;
    nonAscii.legacyPasswordForm = false;
    ContainerLayout empty = Layout(Aes, Aes, NID_sha256);
    empty.password = "";
    const Case cases[] = {
        {"AES parts", Layout(Aes, Aes, NID_sha256), PasswordWide, 1 + 1 + 1},
        {"non-ASCII password in UTF-8", nonAscii, NonAsciiPasswordWide, 1 + 3 + 3 + 2},
        {"non-ASCII password in the byte-wise form", legacy, NonAsciiPasswordWide, 2 + 3 + 3 + 2},
        {"empty password", empty, L"", 2 + 1 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = BuildContainer(c.layout);
        const Pkcs12Reading reading =
            Pkcs12ContainerReader::Read(View(der), c.password, FipsPolicy::For(FipsStandard::Fips1402));
        EXPECT_NE(Outcome::NotValidated, reading.outcome) << reading.reason;
        EXPECT_EQ(c.blocksOf2048 * 2048, reading.work);
    }
}

// A reading for a copy opens every key bag and keeps every part; a reading as the modules made it
// stops at the first key, so that a later key decides nothing there.
TEST(Pkcs12ContainerReaderTest, OnlyTheWholeReadingOpensTheLaterKeys)
{
    struct Case
    {
        const char* name;
        Protection secondKey;
        // The whole reading's answer; the modules' reading opens each file.
        Outcome everything;
    };
    const Case cases[] = {
        {"second key under AES", Aes, Outcome::Compliant},
        {"second key under RC5, which OpenSSL lacks", WrittenAs(Pbes2(NID_aes_128_cbc), NID_rc5_cbc),
         Outcome::NotValidated},
    };
    using Extent = Pkcs12ContainerReader::Extent;
    const auto keyBagJudgements = [](const Pkcs12Reading& reading) {
        return std::count_if(reading.listing.begin(), reading.listing.end(), [](const Judgement& judgement) {
            return judgement.use == Torvex::Crypto::FipsAlgorithmUse::KeyBagEncryption;
        });
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerLayout layout = Layout(Aes, Aes, NID_sha256);
        layout.withIssuer = true;
        layout.withSecondKey = true;
        layout.secondKey = c.secondKey;
        const Bytes der = BuildContainer(layout);

        const Pkcs12Reading modules = Pkcs12ContainerReader::Read(View(der), PasswordWide, FipsPolicy::Unrestricted());
        EXPECT_EQ(Outcome::Compliant, modules.outcome) << modules.reason;
        EXPECT_EQ(1, keyBagJudgements(modules));
        EXPECT_TRUE(modules.contents.parts.empty());
        EXPECT_TRUE(modules.contents.shroudedKeys.empty());

        const Pkcs12Reading everything =
            Pkcs12ContainerReader::Read(View(der), PasswordWide, FipsPolicy::Unrestricted(), Extent::Everything);
        EXPECT_EQ(c.everything, everything.outcome) << everything.reason;
        EXPECT_EQ(2, keyBagJudgements(everything));
        if (c.everything != Outcome::Compliant)
        {
            continue;
        }
        // The certificates' part and the keys' part, every bag in them, each shrouded key by its bag.
        ASSERT_EQ(2u, everything.contents.parts.size());
        EXPECT_TRUE(everything.contents.parts[0].encrypted);
        EXPECT_FALSE(everything.contents.parts[1].encrypted);
        EXPECT_EQ(2, sk_PKCS12_SAFEBAG_num(everything.contents.parts[0].bags.get()));
        const STACK_OF(PKCS12_SAFEBAG)* keys = everything.contents.parts[1].bags.get();
        ASSERT_EQ(2, sk_PKCS12_SAFEBAG_num(keys));
        EXPECT_EQ(2u, everything.contents.shroudedKeys.size());
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(keys); ++i)
        {
            const auto found = everything.contents.shroudedKeys.find(sk_PKCS12_SAFEBAG_value(keys, i));
            ASSERT_NE(everything.contents.shroudedKeys.end(), found);
            const OpenSslEvpPKeyPointer key(EVP_PKCS82PKEY(found->second.get()));
            const Identity& identity = Identity::Shared();
            EXPECT_EQ(1, EVP_PKEY_eq(key.get(), i == 0 ? identity.LeafKey() : identity.SecondKey()));
        }
        EXPECT_TRUE(everything.contents.uncarried.empty());
        EXPECT_EQ(1, EVP_PKEY_eq(everything.contents.key.get(), Identity::Shared().LeafKey()));
    }
}

std::string LimitText(std::uint64_t limit)
{
    return "more than the limit of " + std::to_string(limit) + " (setting " + KeyDerivationBudget::SettingKey + ")";
}

// A file that asks for more key derivation than the limit is not validated before the derivation
// that goes beyond it; what was derived before stays within the limit.
TEST(Pkcs12ContainerReaderTest, WorkBeyondTheLimitIsNotDone)
{
    struct Case
    {
        const char* name;
        ContainerLayout layout;
        // The work the reason names for the derivation refused, and the work done before it.
        std::string use;
        std::uint64_t doneBefore;
    };
    ContainerLayout macBeyond = Layout(Aes, Aes, NID_sha256);
    macBeyond.rewriteMacIterations = true;
    macBeyond.macWrittenIterations = 2147483647;
    const Case cases[] = {
        {"MAC", macBeyond, "MAC", 0},
        {"certificate part", Layout(Aes, WrittenIterations(Aes, 2147483647), NID_sha256), "certificate bag encryption",
         2048},
        {"key bag", Layout(WrittenIterations(Aes, 2147483647), Aes, NID_sha256), "key bag encryption", 2 * 2048},
        {"key bag, PKCS#12 triple DES", Layout(WrittenIterations(TripleDes, 2147483647), Aes, NID_sha256),
         "key bag encryption", 2 * 2048},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes der = BuildContainer(c.layout);
        for (const FipsStandard standard : {FipsStandard::Fips1402, FipsStandard::Fips1403})
        {
            const Pkcs12Reading reading = Pkcs12ContainerReader::Read(View(der), PasswordWide, FipsPolicy::For(standard));
            EXPECT_EQ(Outcome::NotValidated, reading.outcome);
            EXPECT_EQ(0u, reading.reason.find("asks for ")) << reading.reason;
            EXPECT_NE(std::string::npos, reading.reason.find(" rounds of key derivation (")) << reading.reason;
            EXPECT_NE(std::string::npos, reading.reason.find("; the " + c.use + ": ")) << reading.reason;
            EXPECT_NE(std::string::npos, reading.reason.find(LimitText(KeyDerivationBudget::DefaultLimit)))
                << reading.reason;
            EXPECT_EQ(c.doneBefore, reading.work);
            CheckInvariants(reading);
        }
    }
}

// The setting, read from the configuration file, raises the limit; a value below the default
// changes nothing, and the setting is not read at all while a file stays within the default.
class KeyDerivationSettingTest : public ::testing::Test
{
protected:
    void TearDown() override { Torvex::Framework::ConfigurationManager::Instance().Clear(); }

    void Configure(const std::string& value)
    {
        Torvex::Framework::ConfigurationManager::Instance().LoadFile(
            folder_.WriteFile("torvex.conf", std::string("# limits\n") + KeyDerivationBudget::SettingKey + " = " +
                                                 value + "\n"));
    }

    const Torvex::Test::TestFolder folder_;
};

TEST_F(KeyDerivationSettingTest, TheSettingRaisesTheLimit)
{
    const std::uint64_t limit = KeyDerivationBudget::DefaultLimit;
    struct Case
    {
        // Empty: no setting.
        std::string setting;
        std::uint64_t work;
        // The limit the refusal names; 0 when the work is allowed.
        std::uint64_t refusedAt;
    };
    const Case cases[] = {
        {"", limit, 0},
        {"", limit + 1, limit},
        {std::to_string(3 * limit), limit + 1, 0},
        {std::to_string(3 * limit), 3 * limit, 0},
        {std::to_string(3 * limit), 3 * limit + 1, 3 * limit},
        {"1000", limit + 1, limit},
        {"1000", limit, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("setting \"" + c.setting + "\", work " + std::to_string(c.work));
        if (c.setting.empty())
        {
            Torvex::Framework::ConfigurationManager::Instance().Clear();
        }
        else
        {
            Configure(c.setting);
        }
        // Charged in two parts: the sum counts.
        KeyDerivationBudget budget;
        std::string reason;
        ASSERT_TRUE(budget.Charge(c.work / 2, "MAC", reason)) << reason;
        const bool charged = budget.Charge(c.work - c.work / 2, "key bag encryption", reason);
        EXPECT_EQ(c.refusedAt == 0, charged) << reason;
        if (c.refusedAt == 0)
        {
            EXPECT_EQ(c.work, budget.Total());
        }
        else
        {
            EXPECT_EQ(c.work / 2, budget.Total());
            EXPECT_EQ("asks for " + std::to_string(c.work) +
                          " rounds of key derivation (iterations times key blocks; the key bag encryption: " +
                          std::to_string(c.work - c.work / 2) + "), " + LimitText(c.refusedAt),
                      reason);
        }
    }
}

TEST_F(KeyDerivationSettingTest, TheReaderRefusesAtTheConfiguredLimit)
{
    const std::uint64_t configured = 4 * KeyDerivationBudget::DefaultLimit;
    Configure(std::to_string(configured));
    const Bytes der = BuildContainer(Layout(WrittenIterations(Aes, 2147483647), Aes, NID_sha256));
    const Pkcs12Reading reading = Pkcs12ContainerReader::Read(View(der), PasswordWide, FipsPolicy::For(FipsStandard::Fips1402));
    EXPECT_EQ(Outcome::NotValidated, reading.outcome);
    EXPECT_NE(std::string::npos, reading.reason.find(LimitText(configured))) << reading.reason;
    EXPECT_EQ(2u * 2048u, reading.work);
}

TEST_F(KeyDerivationSettingTest, AFileWithinTheDefaultDoesNotReadTheSetting)
{
    Configure("not a number");
    const Bytes der = BuildContainer(Layout(Aes, Aes, NID_sha256));
    ReadAndCheck(der, PasswordWide, FipsStandard::Fips1402, {Outcome::Compliant, "", {}});
}

} // namespace Pkcs12ContainerReaderTests
