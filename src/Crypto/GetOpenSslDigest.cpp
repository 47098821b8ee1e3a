/*
 * Maps a hash type to OpenSSL's own digest object, which is static, so callers must not free it.
 */
#include "Crypto/GetOpenSslDigest.h"

namespace Torvex { namespace Crypto {

const EVP_MD* GetOpenSslDigest(CryptographicHashAlgorithmType type)
{
    // Without a default label, compilers can warn about an enumerator that has no case.
    switch (type)
    {
    case CryptographicHashAlgorithmType::Sha1:
        return EVP_sha1();
    case CryptographicHashAlgorithmType::Sha256:
        return EVP_sha256();
    case CryptographicHashAlgorithmType::Sha384:
        return EVP_sha384();
    case CryptographicHashAlgorithmType::Sha512:
        return EVP_sha512();
    case CryptographicHashAlgorithmType::Md5:
        return EVP_md5();
    }
    return nullptr;
}

}} // namespace Torvex::Crypto
