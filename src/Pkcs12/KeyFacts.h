#pragma once

#include "Crypto/FipsAlgorithmUse.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <string>

namespace Torvex { namespace Pkcs12 {

// What a policy judges of a key: a private key from a key bag, or a certificate's public key.
struct KeyFacts
{
    Crypto::FipsAlgorithmUse use = Crypto::FipsAlgorithmUse::PrivateKey;
    // The key's algorithm identifier, as a NID and a name (its dotted number when OpenSSL has none).
    int type = NID_undef;
    std::string typeName;
    // The key as OpenSSL 3 decoded it; NULL when it could not. Not owned.
    const EVP_PKEY* key = nullptr;
    // An EC key's curve, or a DH key's group, by name (explicit EC parameters are named after the
    // curve they match); empty when it has none. `explicitParameters` when the file spells the
    // curve out instead of naming it.
    std::string group;
    bool explicitParameters = false;

    static KeyFacts OfPrivateKey(const PKCS8_PRIV_KEY_INFO* keyInfo, const EVP_PKEY* key);
    static KeyFacts OfCertificate(const X509* certificate);

    // "rsaEncryption", "id-ecPublicKey (prime256v1)", "dhpublicnumber (dh_2048_256)".
    std::string Describe() const;
};

}} // namespace Torvex::Pkcs12
