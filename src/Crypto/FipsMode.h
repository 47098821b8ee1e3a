#pragma once

#include "Crypto/FipsAlgorithmUse.h"
#include "Crypto/FipsKnownAnswerTest.h"
#include "Crypto/FipsStandard.h"

#include <string>
#include <vector>

namespace Torvex { namespace Crypto {

// What a FIPS module says of one digest or cipher.
enum class FipsAlgorithmStatus
{
    Approved,
    // The module's library knows the algorithm and the module refuses it.
    Refused,
    // The module's library does not know it at all: it fails, but not as a refusal.
    Unknown,
};

// The process-wide FIPS mode, and what each module says of the digests, ciphers and curves it
// may be asked for. OpenSSL 3 itself is not switched into any mode: the checks of the code that
// uses an algorithm reproduce the module's answers.
//
// FIPS 140-2 (OpenSSL 1.0.2's module): approved are AES (every mode but key wrap), three-key
// triple DES, SHA-1 and SHA-2 (not SHA-512/t); refused is every other algorithm a default build of
// 1.0.2 had (RC2, RC4, DES, two-key triple DES, MD5, MD4, RIPEMD-160, AES key wrap, ...); what that
// build did not have (MD2, RC5, SHA-3, SHA-512/t, AES key wrap with padding, ...) is unknown.
//
// FIPS 140-3 (OpenSSL 3.5's FIPS provider with default properties fips=yes): approved are SHA-1,
// SHA-2 and SHA-3, AES and three-key triple DES; refused is what OpenSSL knows besides; unknown
// is what it does not.
//
// A refusal is queued on OpenSSL's error queue as an error of a library of our own whose reason
// carries the algorithm and the use, rendered "<ALGORITHM> for <use> disabled for fips".
class FipsMode
{
public:
    // The PKCS#12 key derivation has no NID of its own: this value names it in a refusal.
    static constexpr int Pkcs12KeyDerivation = 0xFFF;

    // Whether FIPS mode is on.
    static bool IsEnabled();
    // Runs the known-answer self-tests through OpenSSL and switches FIPS mode on when all pass.
    // A failed test leaves FIPS mode as it was, queues the failure and returns false.
    static bool Enable();
    // The same with the given self-tests in place of the standard ones.
    static bool Enable(const std::vector<FipsKnownAnswerTest>& selfTests);
    // The same for the given standard (Enable() alone keeps the standard set before).
    static bool Enable(FipsStandard standard);
    // Switches FIPS mode off and back to FIPS 140-2.
    static void Disable();
    // The standard whose module the checks follow.
    static FipsStandard Standard();
    // Removes the oldest queued OpenSSL error and returns its rendering ("" when none is queued).
    static std::string TakeFirstErrorText();

    // What the module of `standard` says of a digest or cipher, by NID.
    static FipsAlgorithmStatus ClassifyDigest(FipsStandard standard, int digestNid);
    static FipsAlgorithmStatus ClassifyCipher(FipsStandard standard, int cipherNid);
    // Whether the module of `standard` has the named elliptic curve.
    static bool HasCurve(FipsStandard standard, int curveNid);

    // A digest about to be used for `use` (a signature's, say): true when FIPS mode is off or the
    // digest is approved. Otherwise queues the refusal, or an unsupported-algorithm error for an
    // unknown digest, and returns false.
    static bool CheckDigest(int digestNid, FipsAlgorithmUse use);

    // Queues the failure of the named self-test.
    static void QueueSelfTestFailure(const std::string& testName);
    // Queues the refusal of the algorithm `nid` (or Pkcs12KeyDerivation) for `use`.
    static void QueueRefusal(int nid, FipsAlgorithmUse use);
    // True for a refusal queued by this module.
    static bool IsRefusal(unsigned long errorCode);
    // The refused algorithm's NID and its use in a refusal code; 0 for any other code.
    static int GetRefusedAlgorithm(unsigned long errorCode);
    static int GetRefusedUse(unsigned long errorCode);
    // The refused algorithm's name ("MD5", "PKCS12KDF"); empty for any other code.
    static std::string GetRefusedAlgorithmName(unsigned long errorCode);
};

}} // namespace Torvex::Crypto
