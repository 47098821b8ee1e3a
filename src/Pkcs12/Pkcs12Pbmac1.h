#pragma once

#include "Pkcs12/ProtectionAlgorithm.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>

namespace Torvex { namespace Pkcs12 {

// The PBMAC1 MAC of a PKCS#12 container (RFC 9579): the key comes from PBKDF2 (salt, count, key
// length and PRF in the PBMAC1 parameters; the MacData's own salt and count play no part), the MAC
// is HMAC over the authenticated safe's content. OpenSSL 3.0 has neither the structure nor the
// check: the structure is declared with its ASN.1 templates (Pbmac1Parameters), the MAC computed
// with PKCS5_PBKDF2_HMAC and HMAC and compared in constant time.
class Pkcs12Pbmac1
{
public:
    // RFC 9579 leaves the key length to the parameters and trusts no key under 20 bytes; none is
    // longer than a digest.
    static constexpr int MinKeyLength = 20;
    static constexpr int MaxKeyLength = EVP_MAX_MD_SIZE;

    // Recomputes the MAC of `container`, whose bytes are `der`, decoded as `mac` with `password`
    // (UTF-8 bytes as they are; NULL with length 0 for no password) and compares it. False for a
    // MAC that does not match, or parameters it cannot be computed with (a key length outside
    // MinKeyLength..MaxKeyLength, an unknown digest, no PBKDF2).
    static bool Verify(const PKCS12* container, const unsigned char* der, long size, const ProtectionAlgorithm& mac,
                       const char* password, int length);

    // Replaces the container's MAC with a PBMAC1 MAC (`password` as for Verify) whose HMAC and
    // PBKDF2 PRF both use `digest`, with a fresh random salt of `saltLength` bytes and `iterations`
    // PBKDF2 rounds; the key is as long as the digest's output. Throws OpenSslCryptographicException.
    static void Set(PKCS12* container, const char* password, int length, int iterations, int saltLength,
                    const EVP_MD* digest);
};

}} // namespace Torvex::Pkcs12
