#include "Pkcs12/Fips1403Policy.h"

#include "Crypto/FipsMode.h"

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <iterator>

namespace Torvex { namespace Pkcs12 {

namespace {

using Crypto::FipsAlgorithmStatus;
using Crypto::FipsAlgorithmUse;
using Crypto::FipsMode;
using Crypto::FipsStandard;

constexpr FipsStandard standard = FipsStandard::Fips1403;

// Key types with a key manager in the provider that default properties fips=yes reach (its X25519
// and X448 are marked fips=no); EC and DH keys also need one of its curves or groups.
constexpr int keyTypes[] = {NID_rsaEncryption,  NID_rsassaPss,           NID_dsa,     NID_dhKeyAgreement,
                            NID_dhpublicnumber, NID_X9_62_id_ecPublicKey, NID_ED25519, NID_ED448};

// The provider's finite-field groups: the safe primes of RFC 7919 and RFC 3526 of 2048 bits and
// more. modp_1536 and the RFC 5114 groups (dh_1024_160, dh_2048_224, dh_2048_256) are left out of
// FIPS builds.
constexpr const char* safePrimeGroups[] = {"ffdhe2048", "ffdhe3072", "ffdhe4096", "ffdhe6144", "ffdhe8192",
                                           "modp_2048", "modp_3072", "modp_4096", "modp_6144", "modp_8192"};

bool IsSafePrimeGroup(const std::string& group)
{
    return std::find(std::begin(safePrimeGroups), std::end(safePrimeGroups), group) != std::end(safePrimeGroups);
}

bool JudgeDigest(int nid, Judgement& judgement)
{
    return judgement.Approve(nid, FipsMode::ClassifyDigest(standard, nid));
}

// PBKDF2 with its PRF, under PBES2 or PBMAC1.
bool JudgePbkdf2(const ProtectionAlgorithm& algorithm, Judgement& judgement)
{
    if (algorithm.keyDerivationNid == NID_id_scrypt)
    {
        judgement.Refuse(NID_id_scrypt);
        return false;
    }
    if (algorithm.derivation != KeyDerivation::Pbkdf2)
    {
        judgement.NotKnown(algorithm.keyDerivationName);
        return false;
    }
    if (algorithm.prfDigest == NID_undef)
    {
        judgement.NotKnown(algorithm.prfName);
        return false;
    }
    return JudgeDigest(algorithm.prfDigest, judgement);
}

// Parameters that the provider takes without its approval.
void MarkUnapproved(const ProtectionAlgorithm& algorithm, Judgement& judgement)
{
    std::string text;
    if (algorithm.salt.size() < Fips1403Policy::ApprovedMinimumSaltLength)
    {
        text = "PBKDF2 salt of " + std::to_string(algorithm.salt.size()) + " bytes, under " +
               std::to_string(Fips1403Policy::ApprovedMinimumSaltLength);
    }
    if (algorithm.CountUsable() && algorithm.iterations < Fips1403Policy::ApprovedMinimumIterations)
    {
        text += (text.empty() ? "" : "; ") + std::string("PBKDF2 count of ") + std::to_string(algorithm.iterations) +
                ", under " + std::to_string(Fips1403Policy::ApprovedMinimumIterations);
    }
    if (!text.empty())
    {
        judgement.NotApproved(text);
    }
}

} // namespace

Judgement Fips1403Policy::JudgeMac(const ProtectionAlgorithm& mac) const
{
    Judgement judgement;
    judgement.use = FipsAlgorithmUse::Mac;
    judgement.algorithm = mac.Describe();
    switch (mac.kind)
    {
    case ProtectionAlgorithm::Kind::NoMac:
        break;
    case ProtectionAlgorithm::Kind::ClassicMac:
        // The digest is fetched first; then the key would come from the PKCS#12 key derivation,
        // which the provider lacks whatever the digest.
        judgement.algorithm += " (key from PKCS12KDF)";
        if (mac.identifier == NID_undef)
        {
            judgement.NotKnown(mac.identifierName,
                               "uses a MAC digest that FIPS mode does not know (" + mac.identifierName + "); see -explain");
        }
        else if (JudgeDigest(mac.digest, judgement))
        {
            judgement.Refuse("PKCS12KDF", FipsMode::Pkcs12KeyDerivation);
        }
        break;
    case ProtectionAlgorithm::Kind::Pbmac1:
        if (mac.digest == NID_undef)
        {
            judgement.NotKnown(mac.cipherName);
        }
        else if (JudgeDigest(mac.digest, judgement) && JudgePbkdf2(mac, judgement))
        {
            MarkUnapproved(mac, judgement);
        }
        break;
    default:
        judgement.Malformed();
        break;
    }
    return judgement;
}

Judgement Fips1403Policy::JudgeEncryption(const ProtectionAlgorithm& algorithm, FipsAlgorithmUse use, bool) const
{
    Judgement judgement;
    judgement.use = use;
    judgement.algorithm = algorithm.Describe();
    switch (algorithm.kind)
    {
    case ProtectionAlgorithm::Kind::PbeScheme:
        // Refused as a whole (no PKCS#12 key derivation, no PBKDF1), unless OpenSSL does not know
        // one of its parts at all.
        if (EVP_get_cipherbynid(algorithm.cipher) == nullptr)
        {
            judgement.NotKnown(algorithm.cipher);
        }
        else if (EVP_get_digestbynid(algorithm.digest) == nullptr)
        {
            judgement.NotKnown(algorithm.digest);
        }
        else
        {
            judgement.Refuse(algorithm.identifier);
        }
        break;
    case ProtectionAlgorithm::Kind::Pbes2:
        if (judgement.Approve(algorithm.cipher, FipsMode::ClassifyCipher(standard, algorithm.cipher)) &&
            JudgePbkdf2(algorithm, judgement))
        {
            MarkUnapproved(algorithm, judgement);
        }
        break;
    case ProtectionAlgorithm::Kind::Malformed:
        judgement.Malformed();
        break;
    default:
        judgement.NotKnown(algorithm.identifierName);
        break;
    }
    return judgement;
}

Judgement Fips1403Policy::JudgeKey(const KeyFacts& key) const
{
    Judgement judgement;
    judgement.use = key.use;
    judgement.algorithm = key.Describe();
    if (std::find(std::begin(keyTypes), std::end(keyTypes), key.type) == std::end(keyTypes))
    {
        // A key OpenSSL 3.0 cannot decode (ML-DSA, ML-KEM, SLH-DSA, ...) is not checked, so it is no
        // answer of 0; X25519, SM2 and the like are refused.
        if (key.type != NID_undef && EVP_PKEY_asn1_find(nullptr, key.type) != nullptr)
        {
            judgement.Refuse(key.type);
        }
        else
        {
            judgement.NotKnown(key.typeName);
        }
        return judgement;
    }
    if (key.type == NID_X9_62_id_ecPublicKey)
    {
        // Parameters that match no named curve are refused as EC itself.
        const int curve = OBJ_sn2nid(key.group.c_str());
        if (key.group.empty())
        {
            judgement.Refuse(key.type);
        }
        else if (!FipsMode::HasCurve(standard, curve))
        {
            judgement.Refuse(key.group, curve);
        }
    }
    else if ((key.type == NID_dhKeyAgreement || key.type == NID_dhpublicnumber) && !IsSafePrimeGroup(key.group))
    {
        judgement.Refuse(key.group.empty() ? key.typeName : key.group, key.type);
    }
    return judgement;
}

Judgement Fips1403Policy::JudgeCertificate(const PKCS12_SAFEBAG*, const KeyFacts& publicKey) const
{
    return JudgeKey(publicKey);
}

}} // namespace Torvex::Pkcs12
