#pragma once

#include "Utility/Security/OpenSslPointer.h"

#include <openssl/x509.h>

#include <memory>

namespace Torvex { namespace Utility { namespace Security {

namespace detail {

inline void FreeAttributeStack(STACK_OF(X509_ATTRIBUTE)* stack) noexcept
{
    sk_X509_ATTRIBUTE_pop_free(stack, X509_ATTRIBUTE_free);
}

using OpenSslAttributeStackPointer = std::unique_ptr<STACK_OF(X509_ATTRIBUTE), OpenSslDeleter<FreeAttributeStack>>;

} // namespace detail

// What opening a PKCS#12 container gives: the private key, the certificate that matches it and
// the other certificates in file order. Each part may be missing; the chain is NULL when the
// container holds no other certificate. Each certificate carries its bag's local key id and
// friendly name (X509_keyid_get0, X509_alias_get0); the key's bag attributes are kept as they were
// (NULL when it had none).
struct Pkcs12Contents
{
    detail::OpenSslEvpPKeyPointer key;
    detail::OpenSslAttributeStackPointer keyAttributes;
    detail::OpenSslX509Pointer certificate;
    detail::OpenSslX509StackPointer chain;
};

}}} // namespace Torvex::Utility::Security
