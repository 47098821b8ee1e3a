#pragma once

#include "Utility/Security/FipsStandard.h"
#include "Utility/SimpleBuffer.h"

#include <string>

namespace Torvex { namespace Utility { namespace Security {

// Re-encrypts a PKCS#12 container for a target standard: opens it with every algorithm allowed
// (the legacy ones included; FIPS mode must be off) and writes the same certificate, chain, key
// and bag attributes with Pkcs12Writer. The key stays inside OpenSSL's objects, which wipe it.
class Pkcs12Converter
{
public:
    // The new container, protected with `newPassword`. Not PKCS#12, a wrong password, undecodable
    // contents: OpenSslCryptographicException with this open's errors, as X509CertificateAndPrivateKeyOpenSsl
    // reports them. No private key or no certificate: CryptographicException with the reason
    // (Pkcs12Writer).
    static SimpleBuffer Convert(ConstBufferDescriptor der, const std::wstring& password,
                                const std::wstring& newPassword, FipsStandard target);
};

}}} // namespace Torvex::Utility::Security
