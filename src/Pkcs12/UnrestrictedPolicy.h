#pragma once

#include "Pkcs12/FipsPolicy.h"

namespace Torvex { namespace Pkcs12 {

// Outside FIPS mode: everything OpenSSL can do is allowed, and what it cannot do fails when it is
// tried. A file without a MAC is read only without a password, as OpenSSL 3.0's PKCS12_parse does.
class UnrestrictedPolicy : public FipsPolicy
{
public:
    Judgement JudgeMac(const ProtectionAlgorithm& mac) const override;
    Judgement JudgeEncryption(const ProtectionAlgorithm& algorithm, Crypto::FipsAlgorithmUse use,
                              bool passwordAbsent) const override;
    Judgement JudgeKey(const KeyFacts& key) const override;
    Judgement JudgeCertificate(const PKCS12_SAFEBAG* bag, const KeyFacts& publicKey) const override;
    bool RefusalIsFinal() const override { return true; }
    bool ReadsWithoutMac() const override { return false; }
    bool AllowsLegacyAlgorithms() const override { return true; }
};

}} // namespace Torvex::Pkcs12
