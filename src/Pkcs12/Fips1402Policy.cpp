#include "Pkcs12/Fips1402Policy.h"

#include "Crypto/FipsMode.h"

#include <openssl/objects.h>

#include <algorithm>
#include <iterator>

namespace Torvex { namespace Pkcs12 {

namespace {

using Crypto::FipsAlgorithmStatus;
using Crypto::FipsAlgorithmUse;
using Crypto::FipsMode;
using Crypto::FipsStandard;

constexpr FipsStandard standard = FipsStandard::Fips1402;

// 1.0.2 looked a MAC's digest up by the name of its identifier in a table that also held each
// digest under the signature algorithm it was registered with, and a few aliases. The name on the
// left stood for the digest on the right; any other name stood for itself.
struct DigestName
{
    int name;
    int digest;
};

constexpr DigestName macDigestNames[] = {
    {NID_sha1WithRSAEncryption, NID_sha1},     {NID_sha1WithRSA, NID_sha1},
    {NID_sha224WithRSAEncryption, NID_sha224}, {NID_sha256WithRSAEncryption, NID_sha256},
    {NID_sha384WithRSAEncryption, NID_sha384}, {NID_sha512WithRSAEncryption, NID_sha512},
    {NID_md4WithRSAEncryption, NID_md4},       {NID_md5WithRSAEncryption, NID_md5},
    {NID_md2WithRSAEncryption, NID_md2},       {NID_shaWithRSAEncryption, NID_sha},
    {NID_mdc2WithRSA, NID_mdc2},               {NID_ripemd160WithRSA, NID_ripemd160},
    {NID_dsaWithSHA1_2, NID_dsaWithSHA1},
};

// Key types that 1.0.2 could decode.
constexpr int keyTypes[] = {NID_rsaEncryption, NID_rsa,           NID_dsa, NID_dsa_2, NID_dhKeyAgreement,
                            NID_dhpublicnumber, NID_X9_62_id_ecPublicKey};

int ResolveMacDigest(int nid)
{
    const auto found = std::find_if(std::begin(macDigestNames), std::end(macDigestNames),
                                    [nid](const DigestName& name) { return name.name == nid; });
    return found == std::end(macDigestNames) ? nid : found->digest;
}

std::string LongName(int nid)
{
    const char* name = OBJ_nid2ln(nid);
    return name != nullptr ? name : "unknown algorithm";
}

std::string MacDigestUnknown(const std::string& name)
{
    return "uses a MAC digest that FIPS mode does not know (" + name + "); see -explain";
}

bool JudgeDigest(int nid, Judgement& judgement)
{
    return judgement.Approve(nid, FipsMode::ClassifyDigest(standard, nid));
}

bool JudgeCipher(int nid, Judgement& judgement)
{
    return judgement.Approve(nid, FipsMode::ClassifyCipher(standard, nid));
}

} // namespace

Judgement Fips1402Policy::JudgeMac(const ProtectionAlgorithm& mac) const
{
    Judgement judgement;
    judgement.use = FipsAlgorithmUse::Mac;
    judgement.algorithm = mac.Describe();
    switch (mac.kind)
    {
    case ProtectionAlgorithm::Kind::NoMac:
        // 1.0.2 verified a MAC before anything else, and refused a file without one.
        judgement.verdict = Judgement::Verdict::Unsupported;
        judgement.why = "has no MAC (integrity check), so it cannot be validated";
        break;
    case ProtectionAlgorithm::Kind::ClassicMac:
    {
        if (mac.identifier == NID_undef)
        {
            judgement.NotKnown(mac.identifierName, MacDigestUnknown(mac.identifierName));
            break;
        }
        const int digest = ResolveMacDigest(mac.identifier);
        if (!JudgeDigest(digest, judgement) && judgement.verdict == Judgement::Verdict::Unsupported)
        {
            judgement.why = MacDigestUnknown(LongName(digest));
        }
        break;
    }
    default:
        // PBMAC1 came long after 1.0.2, which looked its identifier up as a digest.
        judgement.algorithm = mac.identifierName;
        judgement.NotKnown(mac.identifierName, MacDigestUnknown(LongName(mac.identifier)));
        break;
    }
    return judgement;
}

Judgement Fips1402Policy::JudgeEncryption(const ProtectionAlgorithm& algorithm, FipsAlgorithmUse use,
                                          bool passwordAbsent) const
{
    Judgement judgement;
    judgement.use = use;
    judgement.algorithm = algorithm.Describe();
    switch (algorithm.kind)
    {
    case ProtectionAlgorithm::Kind::PbeScheme:
    {
        const FipsAlgorithmStatus cipher = FipsMode::ClassifyCipher(standard, algorithm.cipher);
        const FipsAlgorithmStatus digest = FipsMode::ClassifyDigest(standard, algorithm.digest);
        if (cipher == FipsAlgorithmStatus::Unknown)
        {
            judgement.NotKnown(algorithm.cipher);
        }
        else if (digest == FipsAlgorithmStatus::Unknown)
        {
            judgement.NotKnown(algorithm.digest);
        }
        else if (judgement.Approve(algorithm.digest, digest))
        {
            judgement.Approve(algorithm.cipher, cipher);
        }
        return judgement;
    }
    case ProtectionAlgorithm::Kind::Pbes2:
        // The cipher was set up first, then PBKDF2 with its PRF.
        if (!JudgeCipher(algorithm.cipher, judgement))
        {
            return judgement;
        }
        if (algorithm.derivation != KeyDerivation::Pbkdf2)
        {
            judgement.NotKnown(algorithm.keyDerivationName);
        }
        else if (algorithm.prfDigest == NID_undef)
        {
            judgement.NotKnown(algorithm.prfName);
        }
        else if (JudgeDigest(algorithm.prfDigest, judgement) && passwordAbsent)
        {
            // The MAC verified with the absent password, which 1.0.2 then handed to PBKDF2; the
            // module's HMAC takes no absent key. The PKCS#12 schemes derive from it as from "".
            judgement.CannotOpen("the MAC was made without a password, and FIPS mode's PBKDF2 takes no absent "
                                 "password");
        }
        return judgement;
    case ProtectionAlgorithm::Kind::Malformed:
        judgement.Malformed();
        return judgement;
    default:
        judgement.NotKnown(algorithm.identifierName);
        return judgement;
    }
}

Judgement Fips1402Policy::JudgeKey(const KeyFacts& key) const
{
    Judgement judgement;
    judgement.use = key.use;
    judgement.algorithm = key.Describe();
    if (std::find(std::begin(keyTypes), std::end(keyTypes), key.type) == std::end(keyTypes))
    {
        judgement.NotKnown(key.typeName);
        return judgement;
    }
    // A curve the module did not have is no refusal: the key did not load. Parameters that match
    // no named curve were a curve like any other to it.
    const int curve = OBJ_sn2nid(key.group.c_str());
    if (key.type == NID_X9_62_id_ecPublicKey && !key.group.empty() && !FipsMode::HasCurve(standard, curve))
    {
        judgement.CannotOpen("private key on a curve that FIPS mode does not have: " + key.group);
    }
    return judgement;
}

Judgement Fips1402Policy::JudgeCertificate(const PKCS12_SAFEBAG* bag, const KeyFacts& publicKey) const
{
    Judgement judgement;
    judgement.use = FipsAlgorithmUse::Certificate;
    judgement.algorithm = publicKey.Describe();
    judgement.listed = false;
    for (const int nid : {NID_localKeyID, NID_friendlyName})
    {
        const ASN1_TYPE* value = PKCS12_SAFEBAG_get0_attr(bag, nid);
        if (value != nullptr && value->type == V_ASN1_BOOLEAN && value->value.boolean != 0)
        {
            judgement.CannotOpen("certificate bag attribute holding a BOOLEAN, on which OpenSSL 1.0.2 crashes: " +
                                 std::string(OBJ_nid2sn(nid)));
            break;
        }
    }
    return judgement;
}

}} // namespace Torvex::Pkcs12
