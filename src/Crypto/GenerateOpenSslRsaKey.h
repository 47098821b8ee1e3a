#pragma once

#include "Crypto/OpenSslPointer.h"

#include <openssl/evp.h>

#include <memory>

namespace Torvex { namespace Crypto {

class GenerateOpenSslRsaKey
{
public:
    // A new RSA key pair of the given size with public exponent 65537. Failures (a size the
    // library refuses among them) throw OpenSslCryptographicException with the drained queue.
    static detail::OpenSslEvpPKeyPointer Make(unsigned int bits);
};

}} // namespace Torvex::Crypto
