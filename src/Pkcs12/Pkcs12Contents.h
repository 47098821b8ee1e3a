#pragma once

#include "Utility/Security/OpenSslPointer.h"

namespace Torvex { namespace Pkcs12 {

// What opening a PKCS#12 container gives: the private key, the certificate that matches it and
// the other certificates in file order. Each part may be missing; the chain is NULL when the
// container holds no other certificate. Each certificate carries its bag's local key id and
// friendly name (X509_keyid_get0, X509_alias_get0); the key's bag attributes are kept as they were
// (NULL when it had none).
struct Pkcs12Contents
{
    Utility::Security::detail::OpenSslEvpPKeyPointer key;
    Utility::Security::detail::OpenSslAttributeStackPointer keyAttributes;
    Utility::Security::detail::OpenSslX509Pointer certificate;
    Utility::Security::detail::OpenSslX509StackPointer chain;
};

}} // namespace Torvex::Pkcs12
