/*
 * Decides, for one of two FIPS standards, whether a key may serve, whether it may issue and
 * whether a signature algorithm is accepted. The answers come from constant tables, one set per
 * standard, and a null pointer means no objection while a text gives the reason for a refusal. A
 * key is judged by its kind, then its size, then a refusal of the whole kind and, for EC, its
 * curve. The texts are literals, so callers must not free them.
 */
#include "Tls/TlsPolicy.h"

#include <openssl/obj_mac.h>

#include <algorithm>
#include <iterator>

namespace Torvex { namespace Tls {

using Crypto::FipsStandard;

namespace {

// The small-key texts may be null only where minimumBits is 0: returned for a key that is too
// small, a null text would read as acceptance.
struct KeyRule
{
    TlsKeyKind kind;
    int minimumBits;
    const char* tooSmallToServe;
    const char* tooSmallToIssue;
    const char* cannotServe;  // nullptr: the key signs a handshake
    const char* cannotIssue;  // nullptr: the client verifies signatures made with it
};

struct CurveRule
{
    int curve;
    const char* cannotServe;
    const char* cannotIssue;
};

struct SignatureRule
{
    // A digest's NID such as NID_sha256 or, for EdDSA, the NID of the signature algorithm itself.
    int digestOrEdDsa;
    const char* refusal;  // nullptr: accepted
};

// --- FIPS 140-2: OpenSSL 1.0.2 and its FIPS module, TLS 1.2 -------------------------------

constexpr const char* noEdDsa1402 = "OpenSSL 1.0.2 has no EdDSA";
constexpr const char* noRsaPss1402 = "OpenSSL 1.0.2 has no RSA-PSS keys";

// Minimums are inclusive: an RSA key of 1024 bits passes, one of 1023 does not. For RSA-PSS and
// EdDSA the minimum of 0 lets every key reach the refusal of its kind.
constexpr KeyRule keyRules1402[] = {
    {TlsKeyKind::Rsa, 1024,
     "the module signs with RSA keys of 1024 bits or more (RSA-512: \"digest too big for rsa key\" at every "
     "handshake)",
     "the module verifies with RSA keys of 1024 bits or more", nullptr, nullptr},
    {TlsKeyKind::RsaPss, 0, nullptr, nullptr, noRsaPss1402, noRsaPss1402},
    {TlsKeyKind::Dsa, 1024, "the module signs with DSA keys of 1024 bits or more",
     "the module verifies with DSA keys of 1024 bits or more", nullptr, nullptr},
    // The curve decides (curveRules1402).
    {TlsKeyKind::Ec, 0, nullptr, nullptr, nullptr, nullptr},
    {TlsKeyKind::Ed25519, 0, nullptr, nullptr, noEdDsa1402, noEdDsa1402},
    {TlsKeyKind::Ed448, 0, nullptr, nullptr, noEdDsa1402, noEdDsa1402},
};

constexpr const char* notModuleCurve1402 = "not a curve of the module (FIPS 186-3 curves; secp256k1 measured)";
// Measured: P-192, P-224, P-256/384/521 and secp256k1 serve. The binary NIST curves are the
// module's own (FIPS 186-3) and named in 1.0.2's TLS curve list.
constexpr CurveRule curveRules1402[] = {
    {NID_X9_62_prime192v1, nullptr, nullptr}, {NID_secp224r1, nullptr, nullptr},
    {NID_X9_62_prime256v1, nullptr, nullptr}, {NID_secp384r1, nullptr, nullptr},
    {NID_secp521r1, nullptr, nullptr},        {NID_secp256k1, nullptr, nullptr},
    {NID_sect163k1, nullptr, nullptr},        {NID_sect163r2, nullptr, nullptr},
    {NID_sect233k1, nullptr, nullptr},        {NID_sect233r1, nullptr, nullptr},
    {NID_sect283k1, nullptr, nullptr},        {NID_sect283r1, nullptr, nullptr},
    {NID_sect409k1, nullptr, nullptr},        {NID_sect409r1, nullptr, nullptr},
    {NID_sect571k1, nullptr, nullptr},        {NID_sect571r1, nullptr, nullptr},
};

constexpr const char* disabled1402 =
    "disabled for fips in the module: the client reports a certificate signature failure";
constexpr SignatureRule signatureRules1402[] = {
    {NID_sha1, nullptr},
    {NID_sha224, nullptr},
    {NID_sha256, nullptr},
    {NID_sha384, nullptr},
    {NID_sha512, nullptr},
    {NID_md5, "MD5 is disabled for fips in the module: the client reports a certificate signature failure"},
    {NID_md4, disabled1402},
    {NID_md2, disabled1402},
    {NID_mdc2, disabled1402},
    {NID_ripemd160, disabled1402},
    {NID_ED25519, noEdDsa1402},
    {NID_ED448, noEdDsa1402},
};
constexpr const char* unknownSignature1402 = "a signature algorithm OpenSSL 1.0.2 does not know";

// --- FIPS 140-3: OpenSSL 3.5's FIPS provider, default security level 2, TLS 1.2 and 1.3 ---

constexpr const char* eeKeyTooSmall = "\"ee key too small\": the default security level 2 needs 112 bits of security";
constexpr const char* caKeyTooSmall = "\"ca key too small\": the default security level 2 needs 112 bits of security "
                                      "(level 0 would accept it)";

// The DSA row refuses serving only, so a DSA issuer key of 2048 bits passes. The EC minimum stops
// P-192 by its size, before its curve is looked up.
constexpr KeyRule keyRules1403[] = {
    {TlsKeyKind::Rsa, 2048, eeKeyTooSmall, caKeyTooSmall, nullptr, nullptr},
    {TlsKeyKind::RsaPss, 2048, eeKeyTooSmall, caKeyTooSmall, nullptr, nullptr},
    {TlsKeyKind::Dsa, 2048, eeKeyTooSmall, caKeyTooSmall,
     "the default cipher list has no DSS suite (TLS 1.2: \"no shared cipher\"), TLS 1.3 has no DSA (\"no "
     "suitable signature algorithm\") and the FIPS provider does not sign with DSA",
     nullptr},
    // 112 bits of security; the curve decides the rest (curveRules1403).
    {TlsKeyKind::Ec, 224, eeKeyTooSmall, caKeyTooSmall, nullptr, nullptr},
    {TlsKeyKind::Ed25519, 0, nullptr, nullptr, nullptr, nullptr},
    {TlsKeyKind::Ed448, 0, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char* noSharedGroup1403 =
    "\"no shared cipher\": no client can agree a group for this curve; the provider's TLS groups are "
    "secp256r1, secp384r1, secp521r1, ffdhe and ML-KEM";
// The answer for secp256k1, for example: its 256 bits pass the size rule, but it has no row below.
constexpr const char* notProviderCurve1403 = "not a curve of the FIPS provider";
// The provider's curves; a server key must be on one of its TLS groups as well.
constexpr CurveRule curveRules1403[] = {
    {NID_X9_62_prime256v1, nullptr, nullptr}, {NID_secp384r1, nullptr, nullptr},
    {NID_secp521r1, nullptr, nullptr},        {NID_secp224r1, noSharedGroup1403, nullptr},
    {NID_sect233k1, noSharedGroup1403, nullptr}, {NID_sect233r1, noSharedGroup1403, nullptr},
    {NID_sect283k1, noSharedGroup1403, nullptr}, {NID_sect283r1, noSharedGroup1403, nullptr},
    {NID_sect409k1, noSharedGroup1403, nullptr}, {NID_sect409r1, noSharedGroup1403, nullptr},
    {NID_sect571k1, noSharedGroup1403, nullptr}, {NID_sect571r1, noSharedGroup1403, nullptr},
};

constexpr SignatureRule signatureRules1403[] = {
    {NID_sha224, nullptr},
    {NID_sha256, nullptr},
    {NID_sha384, nullptr},
    {NID_sha512, nullptr},
    {NID_sha512_224, nullptr},
    {NID_sha512_256, nullptr},
    {NID_sha3_224, nullptr},
    {NID_sha3_256, nullptr},
    {NID_sha3_384, nullptr},
    {NID_sha3_512, nullptr},
    {NID_ED25519, nullptr},
    {NID_ED448, nullptr},
    {NID_sha1,
     "\"CA signature digest algorithm too weak\": a SHA-1 signature has 63 bits of security, the default security "
     "level 2 needs 112 (level 0 would accept it)"},
    {NID_md5,
     "\"ca md too weak\": an MD5 signature has 39 bits of security, the default security level 2 needs 112; MD5 "
     "is not in the FIPS provider either"},
};
constexpr const char* unknownSignature1403 = "a signature algorithm the FIPS provider does not have";

constexpr const char* notASigningKey = "not a key for a TLS server signature";
constexpr const char* notAnIssuingKey = "not a key that a client verifies certificate signatures with";

// Without digitalSignature a TLS 1.2 server leaves out the suites that sign with such a key;
// TLS 1.3 does not look at keyUsage. RSA keys keep ECDHE-RSA whatever keyUsage says.
constexpr TlsKeyKind kindsNeedingDigitalSignature[] = {TlsKeyKind::Ec, TlsKeyKind::Ed25519, TlsKeyKind::Ed448};

// Linear search by the member that `field` points to; the first match wins, so a second row for
// the same key would never be reached. The result points into the constant table, and null means
// no row. Key is deduced from both arguments, so the key must have exactly the member's type.
template <typename Rule, std::size_t N, typename Key>
const Rule* Find(const Rule (&rules)[N], Key key, Key Rule::*field)
{
    const auto found = std::find_if(std::begin(rules), std::end(rules),
                                    [&](const Rule& rule) { return rule.*field == key; });
    return found == std::end(rules) ? nullptr : found;
}

// The choice between the tables rests on this test, and any value other than Fips1403 gets the
// 1402 rules.
bool Is1403(FipsStandard standard)
{
    return standard == FipsStandard::Fips1403;
}

const KeyRule* FindKeyRule(FipsStandard standard, TlsKeyKind kind)
{
    return Is1403(standard) ? Find(keyRules1403, kind, &KeyRule::kind) : Find(keyRules1402, kind, &KeyRule::kind);
}

const CurveRule* FindCurveRule(FipsStandard standard, int curve)
{
    return Is1403(standard) ? Find(curveRules1403, curve, &CurveRule::curve)
                            : Find(curveRules1402, curve, &CurveRule::curve);
}

const char* UnknownCurve(FipsStandard standard)
{
    return Is1403(standard) ? notProviderCurve1403 : notModuleCurve1402;
}

} // namespace

TlsPolicy::TlsPolicy(FipsStandard standard) : standard_(standard)
{
}

bool TlsPolicy::SpeaksTls13() const
{
    return Is1403(standard_);
}

// The first step that objects gives the text. Under 1403 an EC key on P-224 meets the minimum of
// 224 bits, finds no refusal of its kind and gets noSharedGroup1403 from its curve row; on P-256
// the result is null.
const char* TlsPolicy::RefuseServerKey(const TlsKeyFacts& key) const
{
    const KeyRule* rule = FindKeyRule(standard_, key.kind);
    if (rule == nullptr)
    {
        return notASigningKey;
    }
    // Size comes before the refusal of the kind: under 1403 a DSA key of 1024 bits is called too
    // small, and one of 2048 bits gets the reason that rules out DSA.
    if (key.bits < rule->minimumBits)
    {
        return rule->tooSmallToServe;
    }
    if (rule->cannotServe != nullptr || key.kind != TlsKeyKind::Ec)
    {
        return rule->cannotServe;
    }
    // An EC key whose curve has no name carries NID_undef, which no row lists, so it is refused.
    const CurveRule* curve = FindCurveRule(standard_, key.curve);
    return curve == nullptr ? UnknownCurve(standard_) : curve->cannotServe;
}

// Takes the same steps as RefuseServerKey but reads the issuing texts, so one key can get two
// answers: under 1403 a P-224 key may not serve but may issue.
const char* TlsPolicy::RefuseIssuerKey(const TlsKeyFacts& key) const
{
    const KeyRule* rule = FindKeyRule(standard_, key.kind);
    if (rule == nullptr)
    {
        return notAnIssuingKey;
    }
    if (key.bits < rule->minimumBits)
    {
        return rule->tooSmallToIssue;
    }
    if (rule->cannotIssue != nullptr || key.kind != TlsKeyKind::Ec)
    {
        return rule->cannotIssue;
    }
    const CurveRule* curve = FindCurveRule(standard_, key.curve);
    return curve == nullptr ? UnknownCurve(standard_) : curve->cannotIssue;
}

// Looks at the algorithm alone; the signer's size and curve are left to RefuseIssuerKey. An id
// without a row is refused, so an unlisted algorithm is not accepted by default.
const char* TlsPolicy::RefuseSignature(int digestOrEdDsa) const
{
    const SignatureRule* rule = Is1403(standard_)
                                    ? Find(signatureRules1403, digestOrEdDsa, &SignatureRule::digestOrEdDsa)
                                    : Find(signatureRules1402, digestOrEdDsa, &SignatureRule::digestOrEdDsa);
    if (rule == nullptr)
    {
        return Is1403(standard_) ? unknownSignature1403 : unknownSignature1402;
    }
    return rule->refusal;
}

// Tells what follows if digitalSignature is missing, not whether it is: only the kind is passed
// in, so the caller must look at keyUsage itself. Null means that the kind does not depend on that
// bit.
const char* TlsPolicy::Tls12NeedsDigitalSignature(TlsKeyKind kind) const
{
    const bool needs = std::find(std::begin(kindsNeedingDigitalSignature), std::end(kindsNeedingDigitalSignature),
                                 kind) != std::end(kindsNeedingDigitalSignature);
    if (!needs)
    {
        return nullptr;
    }
    return Is1403(standard_) ? "keyUsage without digitalSignature: a TLS 1.2 server offers no suite that signs "
                               "with this key (\"no shared cipher\"); only TLS 1.3, which does not look at "
                               "keyUsage, completes"
                             : "keyUsage without digitalSignature: a TLS 1.2 server offers no suite that signs "
                               "with this key (OpenSSL 1.0.2 has no TLS 1.3)";
}

// TlsChain's IsSelfSigned picks its test by this. A certificate that is its own issuer but whose
// keyUsage lacks keyCertSign ends a chain as self-signed under 1403 and not under 1402.
bool TlsPolicy::SelfSignedNeedsCertificateSigning() const
{
    // 1.0.2 checked keyCertSign whenever it matched a certificate with its issuer; OpenSSL 3 does
    // not for the trust anchor.
    return !Is1403(standard_);
}

}} // namespace Torvex::Tls
