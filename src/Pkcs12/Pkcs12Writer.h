#pragma once

#include "Pkcs12/Pkcs12Contents.h"
#include "Crypto/FipsStandard.h"
#include "Core/SimpleBuffer.h"

#include <string>

namespace Torvex { namespace Pkcs12 {

// Writes opened contents as a new PKCS#12 container that the target standard accepts: the
// certificate and the chain in one part encrypted with PBES2 (AES-256-CBC, PBKDF2 with
// HMAC-SHA-256), the key in a shrouded key bag with the same scheme, every salt 16 random bytes,
// every count Iterations. The MAC is HMAC-SHA-256, keyed by the PKCS#12 key derivation for FIPS
// 140-2 and by PBKDF2-HMAC-SHA-256 (PBMAC1) for FIPS 140-3. The certificates keep their local key id and friendly name, the key
// bag the friendlyName and localKeyID attributes of the original key bag (other attributes and
// values of other types are left out). The private key is only handed to OpenSSL, which wipes
// its plain encoding after encrypting it.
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
