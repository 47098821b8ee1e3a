#pragma once

#include "Pkcs12/PbeSchemeTable.h"

#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>

namespace Torvex { namespace Pkcs12 {

// How a PKCS#12 file protects one thing: its MAC, an encrypted part or a shrouded key bag. The
// one decoding of their AlgorithmIdentifiers (with OpenSSL's declared structures for PBES2,
// PBKDF2, scrypt and the PKCS#12 PBE parameters, ours for PBMAC1): the policies, the work bound,
// the walk and the listing all read this value.
struct ProtectionAlgorithm
{
    enum class Kind
    {
        NoMac,
        // HMAC keyed by the PKCS#12 key derivation; `digest` is the identifier in the MacData.
        ClassicMac,
        // RFC 9579: HMAC (`digest`) keyed by PBKDF2 (`prfDigest`).
        Pbmac1,
        // A PKCS#12 or PKCS#5 v1.5 scheme: `scheme` says which.
        PbeScheme,
        // PBES2: `cipher` keyed by `derivation` (PBKDF2 with `prfDigest`, or scrypt).
        Pbes2,
        // An identifier that is none of these.
        Unknown,
        // One of these whose parameters do not decode.
        Malformed,
    };

    Kind kind = Kind::Unknown;
    int identifier = NID_undef;
    // The identifier as its OpenSSL short name, else as its dotted number.
    std::string identifierName;
    const PbeScheme* scheme = nullptr;
    KeyDerivation derivation = KeyDerivation::Other;
    // PBES2 and PBMAC1: the key derivation's identifier, as a NID and a name.
    int keyDerivationNid = NID_undef;
    std::string keyDerivationName;
    // The MAC's digest; a PBE scheme's derivation digest.
    int digest = NID_undef;
    int cipher = NID_undef;
    std::string cipherName;
    // PBKDF2's PRF (hmacWithSHA1 when absent), and its digest (NID_undef when the table has none).
    int prf = NID_undef;
    std::string prfName;
    int prfDigest = NID_undef;
    std::string salt;
    // The declared iteration count (1 when absent); `countText` is set instead when the count is no
    // count (below 1, above 2^31-1), in the words of a reason.
    std::int64_t iterations = 1;
    std::string countText;
    // The key length PBKDF2 must give, when the parameters say; 0 when they leave it to the cipher.
    int keyLength = 0;
    // scrypt's N*r*p, saturated.
    std::uint64_t scryptCost = 0;

    // The identifier of an encrypted part or a shrouded key bag.
    static ProtectionAlgorithm Decode(const X509_ALGOR* algorithm);
    // What PKCS12_create writes for `nid`: a PKCS#12 PBE scheme, or a cipher under PBES2 with
    // PBKDF2, HMAC-SHA-256, an 8-byte salt and 2048 iterations. 0 and -1 (the default, nothing
    // encrypted) are no algorithm: Kind::Unknown with NID_undef.
    static ProtectionAlgorithm ForWriting(int nid);
    // The MAC of a decoded container.
    static ProtectionAlgorithm DecodeMac(const PKCS12* container);

    bool CountUsable() const { return countText.empty(); }
    // The key-derivation work one derivation asks for, in rounds of SHA-256: iterations times the
    // blocks it derives (each block is a run of the iterations), each round weighted by what its
    // digest costs (SHA-512 twice, SHA-3 four times); scrypt counts N*r*p. Saturates; 0 for what
    // derives nothing from the password.
    std::uint64_t Work() const;
    // "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)", "pbeWithSHA1And40BitRC2-CBC", "SHA256", ...
    std::string Describe() const;
};

}} // namespace Torvex::Pkcs12
