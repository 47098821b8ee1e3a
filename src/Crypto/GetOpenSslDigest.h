#pragma once

#include "Crypto/CryptographicHashAlgorithmType.h"

#include <openssl/evp.h>

namespace Torvex { namespace Crypto {

// The OpenSSL digest of a hash type; NULL for a value outside the enumeration, which leaves the
// choice of digest to the library's default for the key.
const EVP_MD* GetOpenSslDigest(CryptographicHashAlgorithmType type);

}} // namespace Torvex::Crypto
