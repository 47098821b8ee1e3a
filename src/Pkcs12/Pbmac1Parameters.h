#pragma once

#include "Crypto/OpenSslPointer.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>

namespace Torvex { namespace Pkcs12 {

// PBMAC1-params (RFC 8018): SEQUENCE { keyDerivationFunc AlgorithmIdentifier, messageAuthScheme
// AlgorithmIdentifier }. OpenSSL 3.0 does not declare it; it is declared here as OpenSSL declares
// PBES2's parameters, so that the library decodes, encodes and frees it.
struct PBMAC1PARAM
{
    X509_ALGOR* keyDerivationFunc;
    X509_ALGOR* messageAuthScheme;
};

DECLARE_ASN1_FUNCTIONS(PBMAC1PARAM)

using Pbmac1ParametersPointer = Crypto::detail::OpenSslPointer<PBMAC1PARAM, PBMAC1PARAM_free>;

}} // namespace Torvex::Pkcs12
