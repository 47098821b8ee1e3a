#pragma once

#include "Utility/Security/FipsAlgorithmUse.h"
#include "Utility/Security/FipsKnownAnswerTest.h"
#include "Utility/Security/FipsStandard.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace Torvex { namespace Utility { namespace Security {

// The process-wide FIPS mode: a policy that refuses what the FIPS 140-2 module of OpenSSL 1.0.2
// refused, checked right before each cryptographic use. OpenSSL 3 itself is not switched into
// any mode; outside FIPS mode every check lets everything through.
//
// Approved: AES (every mode but key wrap), three-key triple DES, SHA-1, SHA-224, SHA-256, SHA-384, SHA-512,
// HMAC and PBKDF2 with those digests, the PKCS#12 key derivation with those digests. Refused:
// every other algorithm that a default build of 1.0.2 had (RC2, RC4, DES, two-key triple DES,
// MD5, MD4, RIPEMD-160, AES key wrap, ...). Algorithms that such a build did not have (MD2, RC5, SHA-3,
// SHA-512/256, PBMAC1, a key derivation other than PBKDF2, ...) are unsupported: they fail, but
// not as a refusal.
//
// Switched on for FipsStandard::Fips1403, the policy is instead that of OpenSSL 3.5's FIPS
// provider: SHA-1, SHA-2 and SHA-3 digests, AES and three-key triple DES, PBKDF2 (also under
// PBMAC1) and HMAC are there; the PKCS#12 key derivation (the classic MAC, every PKCS#12 PBE
// scheme) and the PKCS#5 v1.5 schemes are not, nor any other algorithm OpenSSL knows. What
// OpenSSL does not know at all is unsupported, as above. PBKDF2 salts under 16 bytes and counts
// under 1000 only clear the provider's approval indicator: they pass, and
// GetUnapprovedParameters names them.
//
// A refusal is queued on OpenSSL's error queue as an error of a library of our own whose reason
// carries the algorithm and the use, rendered "<ALGORITHM> for <use> disabled for fips".
class FipsMode
{
public:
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
    // The standard whose policy the checks apply.
    static FipsStandard Standard();
    // Removes the oldest queued OpenSSL error and returns its rendering ("" when none is queued).
    static std::string TakeFirstErrorText();

    // Each check returns true when the algorithm may be used for `use` (FIPS mode off, or the
    // algorithm approved). Otherwise it queues the refusal, or an unsupported-algorithm error for
    // an algorithm 1.0.2 did not know, and returns false.
    static bool CheckDigest(int digestNid, FipsAlgorithmUse use);
    // A MAC's digest, named by the identifier in the MAC data: 1.0.2 also took the identifiers of
    // signature algorithms there, each standing for the digest it was registered with.
    static bool CheckMacDigest(int nameNid);
    static bool CheckCipher(int cipherNid, FipsAlgorithmUse use);
    // A password-based encryption algorithm identifier: a PKCS#12 PBE or PKCS#5 v1.5 scheme (the
    // derivation digest, then the cipher) or PBES2 (the cipher, then PBKDF2 and its PRF digest).
    static bool CheckPasswordBasedEncryption(const X509_ALGOR* algorithm, FipsAlgorithmUse use);
    // The same for an algorithm named by NID as PKCS12_create takes it: a PBE scheme, or a
    // cipher used under PBES2 with OpenSSL's default PRF. 0 and -1 (defaults, not encrypted) pass.
    static bool CheckPasswordBasedEncryption(int nid, FipsAlgorithmUse use);
    // A PBMAC1 MAC algorithm identifier: its HMAC digest, then PBKDF2's PRF digest. Under FIPS
    // 140-2 PBMAC1 is unsupported.
    static bool CheckPbmac1(const X509_ALGOR* algorithm);
    // The type of a private key (and an EC key's curve) that the product must load.
    static bool CheckPrivateKey(const PKCS8_PRIV_KEY_INFO* keyInfo);

    // Under FIPS 140-3, what about a PBES2 or PBMAC1 identifier leaves its use unapproved without
    // refusing it ("PBKDF2 salt of 8 bytes, under 16"); empty when nothing does, or under 140-2.
    static std::string GetUnapprovedParameters(const X509_ALGOR* algorithm);

    // A private key the module could not load: on an elliptic curve other than the NIST curves
    // (named, or given by parameters that match a named curve). Queues that as a failure that is
    // not a refusal and returns false. Under FIPS 140-3 CheckPrivateKey judges the curve instead.
    static bool CheckKeyCurve(const EVP_PKEY* key);

    // Files that the module cannot open although each algorithm passes; each queues a failure
    // that is not a refusal, with the attribute's or the curve's name as its data.
    // A localKeyID or friendlyName attribute of a certificate bag holding a BOOLEAN that is true:
    // 1.0.2 read it as a pointer and crashed.
    static void QueueBooleanAttribute(int attributeNid);
    // PBKDF2 asked to derive a key from no password at all: the MAC verified with the absent
    // password, which 1.0.2 then handed to PBKDF2, and the module's HMAC takes no absent key.
    static void QueueAbsentPassword();
    // True for one of those failures, or an unsupported curve.
    static bool IsUnopenable(unsigned long errorCode);

    // Queues the failure of the named self-test.
    static void QueueSelfTestFailure(const std::string& testName);
    // Queues the refusal of the algorithm `nid` for `use`.
    static void QueueRefusal(int nid, FipsAlgorithmUse use);
    // True for a refusal queued by this module.
    static bool IsRefusal(unsigned long errorCode);
    // The refused algorithm's NID and its use in a refusal code; 0 for any other code.
    static int GetRefusedAlgorithm(unsigned long errorCode);
    static int GetRefusedUse(unsigned long errorCode);
    // The refused algorithm's name ("MD5", "PKCS12KDF" for the PKCS#12 key derivation); empty
    // for any other code.
    static std::string GetRefusedAlgorithmName(unsigned long errorCode);
};

}}} // namespace Torvex::Utility::Security
