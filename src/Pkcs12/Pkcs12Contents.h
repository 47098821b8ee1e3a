#pragma once

#include "Pkcs12/Pkcs12Part.h"
#include "Crypto/OpenSslPointer.h"

#include <map>
#include <string>
#include <vector>

namespace Torvex { namespace Pkcs12 {

// What opening a PKCS#12 container gives: the private key, the certificate that matches it and
// the other certificates in file order. Each part may be missing; the chain is NULL when the
// container holds no other certificate. Each certificate carries its bag's local key id and
// friendly name (X509_keyid_get0, X509_alias_get0).
//
// A reading that keeps everything (for a copy) also gives every part with its bags as they were,
// every shrouded key decrypted, and what it could not keep.
struct Pkcs12Contents
{
    Crypto::detail::OpenSslEvpPKeyPointer key;
    Crypto::detail::OpenSslX509Pointer certificate;
    Crypto::detail::OpenSslX509StackPointer chain;

    // The authenticated safe's parts that hold bags, in file order.
    std::vector<Pkcs12Part> parts;
    // The key of each shrouded key bag in `parts`, by its bag. Freeing the key info wipes it.
    std::map<const PKCS12_SAFEBAG*, Crypto::detail::OpenSslPrivateKeyInfoPointer> shroudedKeys;
    // What the file holds that a copy cannot carry, in the operator's words ("a
    // pkcs7-envelopedData part, which the password does not open").
    std::vector<std::string> uncarried;
};

}} // namespace Torvex::Pkcs12
