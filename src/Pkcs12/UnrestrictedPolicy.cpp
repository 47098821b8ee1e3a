/*
 * Refuses nothing itself: each judgement gets its use and a description, and its verdict stays the
 * one a new Judgement starts with. The arguments serve the record and decide nothing.
 */
#include "Pkcs12/UnrestrictedPolicy.h"

namespace Torvex { namespace Pkcs12 {

using Crypto::FipsAlgorithmUse;

Judgement UnrestrictedPolicy::JudgeMac(const ProtectionAlgorithm& mac) const
{
    Judgement judgement;
    judgement.use = FipsAlgorithmUse::Mac;
    judgement.algorithm = mac.Describe();
    return judgement;
}

Judgement UnrestrictedPolicy::JudgeEncryption(const ProtectionAlgorithm& algorithm, FipsAlgorithmUse use, bool) const
{
    Judgement judgement;
    judgement.use = use;
    judgement.algorithm = algorithm.Describe();
    return judgement;
}

Judgement UnrestrictedPolicy::JudgeKey(const KeyFacts& key) const
{
    Judgement judgement;
    judgement.use = key.use;
    judgement.algorithm = key.Describe();
    return judgement;
}

Judgement UnrestrictedPolicy::JudgeCertificate(const PKCS12_SAFEBAG*, const KeyFacts& publicKey) const
{
    Judgement judgement;
    judgement.use = publicKey.use;
    judgement.algorithm = publicKey.Describe();
    // Only the certificate's judgement clears `listed`; the other three leave it at its default.
    judgement.listed = false;
    return judgement;
}

}} // namespace Torvex::Pkcs12
