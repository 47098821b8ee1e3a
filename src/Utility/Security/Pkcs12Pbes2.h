#pragma once

#include "Utility/Security/OpenSslPointer.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <string>

namespace Torvex { namespace Utility { namespace Security {

// The parameters of a PBES2 algorithm identifier (RFC 8018): the encryption scheme and the key
// derivation, and PBKDF2's salt, count and PRF when the key derivation is PBKDF2. The one reading
// of them for the FIPS checks, the iteration budget and the algorithm listing, so that what is
// listed is what was judged. Decoding errors are queued as OpenSSL queues them; the caller decides
// what a part that does not decode means.
class Pkcs12Pbes2
{
public:
    // Decodes the PBES2 parameters; nothing decodes when they are absent or malformed.
    explicit Pkcs12Pbes2(const ASN1_TYPE* parameter);

    // Whether the parameters decoded, whatever they hold.
    bool Decoded() const { return parameters_ != nullptr; }
    // The encryption scheme and the key derivation; NULL when the parameters did not decode or
    // lack them.
    const X509_ALGOR* Encryption() const;
    const X509_ALGOR* KeyDerivation() const;
    // Whether both are there: a PBES2 identifier that can be judged at all.
    bool Complete() const { return Encryption() != nullptr && KeyDerivation() != nullptr; }

    // Decodes the PBKDF2 parameters the first time it is called; false when the key derivation is
    // not PBKDF2 or its parameters do not decode. Only then are the accessors below meaningful.
    bool DecodePbkdf2();
    // The PRF, NULL when absent (which means hmacWithSHA1), and its NID with that default applied.
    const X509_ALGOR* Prf() const;
    int PrfNid() const;
    const ASN1_INTEGER* IterationCount() const;
    // The salt when it is given as an OCTET STRING (PBKDF2's "specified" choice), else NULL.
    const ASN1_OCTET_STRING* Salt() const;

private:
    detail::OpenSslPbes2ParametersPointer parameters_;
    detail::OpenSslPbkdf2ParametersPointer pbkdf2_;
    bool pbkdf2Tried_ = false;
};

}}} // namespace Torvex::Utility::Security
