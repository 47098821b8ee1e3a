#pragma once

#include "Utility/Security/OpenSslPointer.h"

#include <openssl/evp.h>

#include <memory>

namespace Torvex { namespace Utility { namespace Security {

class GenerateOpenSslRsaKey
{
public:
    // A new RSA key pair of the given size with public exponent 65537. Failures (a size the
    // library refuses among them) throw OpenSslCryptographicException with the drained queue.
    static std::unique_ptr<evp_pkey_st, detail::OpenSslEvpPKeyDeleter> Make(unsigned int bits);
};

}}} // namespace Torvex::Utility::Security
