#pragma once

#include "Utility/Security/OpenSslPointer.h"

namespace Torvex { namespace Utility { namespace Security {

// What opening a PKCS#12 container gives: the private key, the certificate that matches it and
// the other certificates in file order. Each part may be missing; the chain is NULL when the
// container holds no other certificate.
struct Pkcs12Contents
{
    detail::OpenSslEvpPKeyPointer key;
    detail::OpenSslX509Pointer certificate;
    detail::OpenSslX509StackPointer chain;
};

}}} // namespace Torvex::Utility::Security
