/*
 * Describes the two-field sequence to OpenSSL's ASN.1 templates, which generate its allocation,
 * decoding, encoding and freeing functions.
 */
#include "Pkcs12/Pbmac1Parameters.h"

#include <openssl/asn1t.h>

namespace Torvex { namespace Pkcs12 {

ASN1_SEQUENCE(PBMAC1PARAM) = {
    ASN1_SIMPLE(PBMAC1PARAM, keyDerivationFunc, X509_ALGOR),
    ASN1_SIMPLE(PBMAC1PARAM, messageAuthScheme, X509_ALGOR),
} ASN1_SEQUENCE_END(PBMAC1PARAM)

IMPLEMENT_ASN1_FUNCTIONS(PBMAC1PARAM)

}} // namespace Torvex::Pkcs12
