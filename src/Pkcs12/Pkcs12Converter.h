#pragma once

#include "Crypto/FipsStandard.h"
#include "Core/SimpleBuffer.h"

#include <string>

namespace Torvex { namespace Pkcs12 {

// Re-encrypts a PKCS#12 container for a target standard: reads it with every algorithm allowed
// (the legacy ones included) and writes the same certificate, chain, key and bag attributes with
// Pkcs12Writer. The key stays inside OpenSSL's objects, which wipe it.
class Pkcs12Converter
{
public:
    // The new container, protected with `newPassword`. What does not open throws as
    // ThrowPkcs12ReadingFailure says; writing failures are OpenSslCryptographicException.
    static Core::SimpleBuffer Convert(Core::ConstBufferDescriptor der, const std::wstring& password,
                                         const std::wstring& newPassword, Crypto::FipsStandard target);
};

}} // namespace Torvex::Pkcs12
