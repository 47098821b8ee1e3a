/*
 * Generates an RSA key pair through an EVP context: initialise, set the size, generate, then hand
 * the result to an owning pointer. Every failure leaves through ThrowOpenSslError.
 */
#include "Crypto/GenerateOpenSslRsaKey.h"

#include "Crypto/OpenSslError.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include <climits>

namespace Torvex { namespace Crypto {

detail::OpenSslEvpPKeyPointer GenerateOpenSslRsaKey::Make(unsigned int bits)
{
    // OpenSSL takes the size as an int, so 2147483648 would turn negative in the cast below. No
    // OpenSSL call has failed yet, hence the error raised by hand to give the exception a code.
    if (bits > static_cast<unsigned int>(INT_MAX))
    {
        ERR_raise(ERR_LIB_RSA, RSA_R_MODULUS_TOO_LARGE);
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    const detail::OpenSslEvpPKeyCtxPointer ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) <= 0)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    // The library's default public exponent is 65537.
    EVP_PKEY* generated = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &generated) <= 0)
    {
        // The key is still a raw pointer here and the throw would leak it; freeing null does
        // nothing.
        EVP_PKEY_free(generated);
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::OpenSslEvpPKeyPointer(generated);
}

}} // namespace Torvex::Crypto
