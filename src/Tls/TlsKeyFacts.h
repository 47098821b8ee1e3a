#pragma once

#include <openssl/evp.h>

#include <string>

namespace Torvex { namespace Tls {

// The kinds of key the TLS rules tell apart.
enum class TlsKeyKind
{
    Rsa,
    RsaPss,
    Dsa,
    Ec,
    Ed25519,
    Ed448,
    // Anything else (DH, X25519, SM2, ...): no key for a TLS server signature.
    Other,
};

// What the rules need to know of a key: its kind, its size and, for EC, its curve.
struct TlsKeyFacts
{
    TlsKeyKind kind = TlsKeyKind::Other;
    // EVP_PKEY_get_bits: the modulus for RSA and DSA, the order of the group for EC.
    int bits = 0;
    // The curve's NID for EC keys (explicit parameters that equal a named curve count as that
    // curve, as OpenSSL reads them); NID_undef otherwise.
    int curve = 0;
    // OpenSSL's short name of the key type, for kinds we do not tell apart ("X25519").
    std::string typeName;

    // The facts of a key; a null key is of kind Other.
    static TlsKeyFacts Of(const EVP_PKEY* key);

    // "RSA, 2048 bits", "EC, curve P-256", "Ed25519": our words and OpenSSL's names only.
    std::string Describe() const;
};

}} // namespace Torvex::Tls
