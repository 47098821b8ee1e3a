#pragma once

#include "Pkcs12/Pkcs12Contents.h"
#include "Crypto/FipsStandard.h"
#include "Core/SimpleBuffer.h"

#include <string>

namespace Torvex { namespace Pkcs12 {

// Writes the contents of a reading that kept everything as a new PKCS#12 container that the target
// standard accepts, bag by bag: the parts in their order, each with its bags in their order and
// with their attributes as they were (DER for DER). A part that was encrypted is encrypted again
// with PBES2 (AES-256-CBC, PBKDF2 with HMAC-SHA-256); a plain part stays plain. Every key bag,
// shrouded or in the clear, becomes a shrouded key bag under the same scheme holding the key's
// PKCS#8 encoding as it was; nested safe contents are written the same way inside their bag. Every
// other bag (certificates of any type, CRLs, secrets, bags of unknown types) is copied as it is.
// Every salt is 16 random bytes, every count Iterations. The MAC is HMAC-SHA-256, keyed by the
// PKCS#12 key derivation for FIPS 140-2 and by PBKDF2-HMAC-SHA-256 (PBMAC1) for FIPS 140-3. The
// private keys are only handed to OpenSSL, which wipes their plain encoding after encrypting it.
class Pkcs12Writer
{
public:
    // A tenth of a second or so for each derivation on a current machine: 100 times
    // NIST SP 800-132's least count, while a check of the file stays quick.
    static constexpr int Iterations = 100000;
    static constexpr int SaltLength = 16;

    // The password as text (the empty password is written as such, not as none). Failures:
    // OpenSslCryptographicException; contents without a key or certificate: CryptographicException
    // with the operator's reason.
    // `iterations` is every derivation's count.
    static Core::SimpleBuffer Write(const Pkcs12Contents& contents, const std::wstring& password,
                                       Crypto::FipsStandard target, int iterations = Iterations);
};

}} // namespace Torvex::Pkcs12
