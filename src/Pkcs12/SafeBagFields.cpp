/*
 * Makes a PKCS#12 bag by a round trip through DER: the template below drives the encoding of the
 * fields, and SafeBagOfFields decodes those bytes as OpenSSL's own bag type.
 */
#include "Pkcs12/SafeBagFields.h"

#include <openssl/asn1t.h>

namespace Torvex { namespace Pkcs12 {

ASN1_SEQUENCE(SAFEBAG_FIELDS) = {
    ASN1_SIMPLE(SAFEBAG_FIELDS, type, ASN1_OBJECT),
    ASN1_EXP(SAFEBAG_FIELDS, value, ASN1_ANY, 0),
    ASN1_SET_OF_OPT(SAFEBAG_FIELDS, attributes, X509_ATTRIBUTE),
} ASN1_SEQUENCE_END(SAFEBAG_FIELDS)

IMPLEMENT_ASN1_FUNCTIONS(SAFEBAG_FIELDS)

PKCS12_SAFEBAG* SafeBagOfFields(const SAFEBAG_FIELDS* fields)
{
    unsigned char* der = nullptr;
    const int length = i2d_SAFEBAG_FIELDS(fields, &der);
    // Frees the encoding on both returns; the decoded bag holds its own copies.
    const Crypto::detail::OpenSslMemoryPointer encoded(der);
    if (length <= 0)
    {
        return nullptr;
    }
    const unsigned char* cursor = der;
    return d2i_PKCS12_SAFEBAG(nullptr, &cursor, length);
}

}} // namespace Torvex::Pkcs12
