#pragma once

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>

namespace Torvex { namespace Utility { namespace Security {

// The PBMAC1 MAC of a PKCS#12 container (RFC 9579): the key comes from PBKDF2 (salt, count,
// key length and PRF in the PBMAC1 parameters, the MacData's own salt and count are ignored),
// the MAC is HMAC over the authenticated safe's content. OpenSSL 3.0 has neither the structure
// nor the check, so both are here: the parameters are DER-decoded by hand and the MAC is
// recomputed with PKCS5_PBKDF2_HMAC and HMAC, then compared in constant time.
class Pkcs12Pbmac1
{
public:
    // The decoded parameters; a PRF absent from the PBKDF2 parameters is hmacWithSHA1.
    struct Parameters
    {
        int hmacDigest = NID_undef;  // digest of the MAC's HMAC (messageAuthScheme)
        int prfDigest = NID_undef;   // digest of PBKDF2's HMAC (its PRF)
        std::string salt;
        long iterations = 0;
        long keyLength = 0;
    };

    // Whether the container has a MAC and it names PBMAC1.
    static bool IsPbmac1(const PKCS12* container);

    // The parameters of a PBMAC1 algorithm identifier. False, with an error queued, when they do
    // not decode, the key derivation is not PBKDF2, or an HMAC has no digest OpenSSL knows.
    static bool Decode(const X509_ALGOR* algorithm, Parameters& parameters);

    // Recomputes the MAC with `password` (UTF-8 bytes as they are; NULL with length 0 for no
    // password) and compares it. False, with an error queued, for a MAC that does not decode,
    // whose salt is no OCTET STRING, whose key length is outside 20..64 bytes (RFC 9579 leaves
    // the length out of nothing), or that does not match.
    static bool Verify(PKCS12* container, const char* password, int length);

    // Replaces the container's MAC with a PBMAC1 MAC (`password` as for Verify) whose HMAC and PBKDF2 PRF both use
    // `digest`, with a fresh random salt of `saltLength` bytes and `iterations` PBKDF2 rounds;
    // the key is as long as the digest's output. Throws OpenSslCryptographicException on failure.
    static void Set(PKCS12* container, const char* password, int length, int iterations, int saltLength,
                    const EVP_MD* digest);

    // "PBMAC1 (HMAC with SHA256, PBKDF2 with hmacWithSHA256)" for a listing; names what decodes.
    static std::string Describe(const X509_ALGOR* algorithm);
};

}}} // namespace Torvex::Utility::Security
