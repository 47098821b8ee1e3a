#pragma once

#include "Pkcs12/Judgement.h"
#include "Pkcs12/KeyFacts.h"
#include "Pkcs12/ProtectionAlgorithm.h"
#include "Crypto/FipsAlgorithmUse.h"
#include "Crypto/FipsStandard.h"

#include <openssl/pkcs12.h>

namespace Torvex { namespace Pkcs12 {

// What a FIPS module says of each thing a PKCS#12 file uses, in the order in which the module's
// library uses it, with the reason: the one place where each standard's answers are decided.
// The walk (Pkcs12ContainerReader) asks right before each use and records the answer.
class FipsPolicy
{
public:
    virtual ~FipsPolicy() = default;

    // The MAC, before any key is derived for it.
    virtual Judgement JudgeMac(const ProtectionAlgorithm& mac) const = 0;
    // An encrypted part or a shrouded key bag, before it is decrypted. `passwordAbsent` when the
    // MAC verified with no password at all (not the empty one), which the part then gets.
    virtual Judgement JudgeEncryption(const ProtectionAlgorithm& algorithm, Crypto::FipsAlgorithmUse use,
                                      bool passwordAbsent) const = 0;
    // A private key, once decrypted.
    virtual Judgement JudgeKey(const KeyFacts& key) const = 0;
    // A certificate bag holding an X.509 certificate, with the certificate's public key.
    virtual Judgement JudgeCertificate(const PKCS12_SAFEBAG* bag, const KeyFacts& publicKey) const = 0;

    // True when a refusal ends the open at once, as in a module that stops at the first algorithm
    // it refuses. False when a refusal only counts once the file is known to open otherwise: a
    // file that does not open even without FIPS mode (a wrong password, a damaged part) is not
    // validated, whatever FIPS mode would refuse in it.
    virtual bool RefusalIsFinal() const = 0;
    // Whether a file without a MAC is read with the password given (not only with none).
    virtual bool ReadsWithoutMac() const = 0;
    // Whether what it allows may need OpenSSL's legacy algorithms (RC2, DES, ...). A FIPS policy
    // allows none of them: the walk loads them only to read on past what it refuses.
    virtual bool AllowsLegacyAlgorithms() const { return false; }

    // The policy of a standard's module, and the one that allows whatever OpenSSL can do.
    static const FipsPolicy& For(Crypto::FipsStandard standard);
    static const FipsPolicy& Unrestricted();
    // The process's: FipsMode's standard when FIPS mode is on, else the unrestricted one.
    static const FipsPolicy& Current();
};

}} // namespace Torvex::Pkcs12
