#pragma once

#include "Pkcs12/FipsPolicy.h"

namespace Torvex { namespace Pkcs12 {

// The FIPS 140-2 module of OpenSSL 1.0.2, as its PKCS12_parse met each algorithm: the MAC's digest
// (a file without a MAC does not open), then each part and key bag, each scheme's algorithms looked
// up before either was used (so an unknown one fails first), then the derivation digest before the
// cipher. The key must be of a type 1.0.2 decoded, an EC key on a curve the module had. The first
// refusal ends the open. What the algorithm tables say is FipsMode's (standard Fips1402).
class Fips1402Policy : public FipsPolicy
{
public:
    Judgement JudgeMac(const ProtectionAlgorithm& mac) const override;
    Judgement JudgeEncryption(const ProtectionAlgorithm& algorithm, Crypto::FipsAlgorithmUse use,
                              bool passwordAbsent) const override;
    Judgement JudgeKey(const KeyFacts& key) const override;
    // A certificate is no algorithm to the module; but a localKeyID or friendlyName attribute
    // holding a BOOLEAN that is true made 1.0.2 crash, as it took the value for a pointer.
    Judgement JudgeCertificate(const PKCS12_SAFEBAG* bag, const KeyFacts& publicKey) const override;
    bool RefusalIsFinal() const override { return true; }
    bool ReadsWithoutMac() const override { return false; }
};

}} // namespace Torvex::Pkcs12
