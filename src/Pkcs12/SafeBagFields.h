#pragma once

#include "Crypto/OpenSslPointer.h"

#include <openssl/asn1.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace Torvex { namespace Pkcs12 {

// SafeBag (RFC 7292): SEQUENCE { bagId OBJECT IDENTIFIER, bagValue [0] EXPLICIT ANY DEFINED BY
// bagId, bagAttributes SET OF PKCS12Attribute OPTIONAL }, its value left as any type. OpenSSL 3.0
// makes bags only of the types it knows and gives them attributes one string value at a time;
// this form makes a bag of any type with attributes of any shape, and its encoding decodes as a
// PKCS12_SAFEBAG.
struct SAFEBAG_FIELDS
{
    ASN1_OBJECT* type;
    ASN1_TYPE* value;
    STACK_OF(X509_ATTRIBUTE)* attributes;
};

DECLARE_ASN1_FUNCTIONS(SAFEBAG_FIELDS)

using SafeBagFieldsPointer = Crypto::detail::OpenSslPointer<SAFEBAG_FIELDS, SAFEBAG_FIELDS_free>;

// The bag the fields encode; NULL when they do not encode one.
PKCS12_SAFEBAG* SafeBagOfFields(const SAFEBAG_FIELDS* fields);

}} // namespace Torvex::Pkcs12
