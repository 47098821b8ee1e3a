#pragma once

#include "Pkcs12/FipsPolicy.h"

namespace Torvex { namespace Pkcs12 {

// OpenSSL 3.5's PKCS12_parse in a process whose only algorithm provider is its FIPS provider
// (with the base provider, default properties fips=yes). The provider has no PKCS#12 key
// derivation, so a classic MAC and every PKCS#12 or PKCS#5 v1.5 scheme are refused; PBMAC1 and
// PBES2 with AES and PBKDF2 (SHA-1, SHA-2 or SHA-3 HMAC) pass, and a PBKDF2 salt under 16 bytes or
// a count under 1000 only clears the provider's approval indicator. A file without a MAC is read
// as it is. Every key the file holds, private or in a certificate, must be one the provider
// loads: RSA, RSA-PSS, DSA, EdDSA, EC on the NIST curves (named, or given by parameters that match
// one), DH on the safe-prime groups of 2048 bits and more. A refusal counts only when the file opens with
// every provider: otherwise nothing was checked.
class Fips1403Policy : public FipsPolicy
{
public:
    Judgement JudgeMac(const ProtectionAlgorithm& mac) const override;
    Judgement JudgeEncryption(const ProtectionAlgorithm& algorithm, Crypto::FipsAlgorithmUse use,
                              bool passwordAbsent) const override;
    Judgement JudgeKey(const KeyFacts& key) const override;
    Judgement JudgeCertificate(const PKCS12_SAFEBAG* bag, const KeyFacts& publicKey) const override;
    bool RefusalIsFinal() const override { return false; }
    bool ReadsWithoutMac() const override { return true; }

    // The provider's PBKDF2 clears its approval indicator (and goes on) below these.
    static constexpr std::size_t ApprovedMinimumSaltLength = 16;
    static constexpr std::int64_t ApprovedMinimumIterations = 1000;
};

}} // namespace Torvex::Pkcs12
