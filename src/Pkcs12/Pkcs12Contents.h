#pragma once

#include "Crypto/OpenSslPointer.h"

namespace Torvex { namespace Pkcs12 {

// What opening a PKCS#12 container gives: the private key, the certificate that matches it and
// the other certificates in file order. Each part may be missing; the chain is NULL when the
// container holds no other certificate. Each certificate carries its bag's local key id and
// friendly name (X509_keyid_get0, X509_alias_get0); the key's bag attributes are kept as they were
// (NULL when it had none).
struct Pkcs12Contents
{
    Crypto::detail::OpenSslEvpPKeyPointer key;
    Crypto::detail::OpenSslAttributeStackPointer keyAttributes;
    Crypto::detail::OpenSslX509Pointer certificate;
    Crypto::detail::OpenSslX509StackPointer chain;
};

}} // namespace Torvex::Pkcs12
