#pragma once

namespace Torvex { namespace Crypto {

// The digest of a signature. The values are fixed: callers store and pass them as numbers.
enum class CryptographicHashAlgorithmType : int
{
    Sha1 = 0,
    Sha256 = 1,
    Sha384 = 2,
    Sha512 = 3,
    Md5 = 4
};

}} // namespace Torvex::Crypto
