#pragma once

#include "Pkcs12/Pkcs12Writer.h"
#include "Crypto/FipsStandard.h"
#include "Core/SimpleBuffer.h"

#include <string>

namespace Torvex { namespace Pkcs12 {

// Re-encrypts a PKCS#12 container for a target standard: reads all of it with every algorithm
// allowed (the legacy ones included), every key bag too, and writes it bag by bag with
// Pkcs12Writer. A file that holds what a copy cannot carry is refused, so that nothing is lost
// without a word. The keys stay inside OpenSSL's objects, which wipe them.
class Pkcs12Converter
{
public:
    // The new container, protected with `newPassword`, every derivation with `iterations`. What
    // does not open throws as ThrowPkcs12ReadingFailure says; what cannot be carried is a
    // CryptographicException, generic 22, whose reason says "the copy would lose: " and names it;
    // writing failures are OpenSslCryptographicException.
    static Core::SimpleBuffer Convert(Core::ConstBufferDescriptor der, const std::wstring& password,
                                         const std::wstring& newPassword, Crypto::FipsStandard target,
                                         int iterations = Pkcs12Writer::Iterations);
};

}} // namespace Torvex::Pkcs12
