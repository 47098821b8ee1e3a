#pragma once

#include "Crypto/IX509Key.h"
#include "Crypto/OpenSslPointer.h"
#include "Core/SimpleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <openssl/evp.h>

#include <memory>

namespace Torvex { namespace Crypto {

// An OpenSSL key, public or private. Immutable after construction; make it with
// boost::make_shared. Every operation is safe to call from several threads at once.
//
// Failures of the OpenSSL calls throw CryptographicException whose error code is the newest
// queued OpenSSL error (category "openssl"); the queue is left as it is. In FIPS mode, signing
// and verifying with Md5 is refused in the same way, with the refusal queued.
class X509KeyOpenSsl : public IX509Key
{
public:
    // Takes ownership of key: the caller's pointer is empty afterwards, also when the
    // constructor throws. A NULL key makes an object whose every operation throws.
    explicit X509KeyOpenSsl(detail::OpenSslEvpPKeyPointer&& key);
    ~X509KeyOpenSsl() override;

    // The key with its reference count raised by one; the caller releases it with EVP_PKEY_free.
    EVP_PKEY* GetEvpPKey() const;

    Core::SimpleBuffer GenerateSignatureDerImpl(CryptographicHashAlgorithmType algorithm,
                                          Core::ConstBufferDescriptor data) const override;
    bool VerifySignatureDerImpl(CryptographicHashAlgorithmType algorithm, Core::ConstBufferDescriptor data,
                                Core::ConstBufferDescriptor signature) const override;
    // Malformed certificate bytes: OpenSslCryptographicException.
    boost::shared_ptr<IX509Certificate> VerifyCertificateDer(Core::ConstBufferDescriptor certificateDer) const override;
    // The key must be RSA. Input of 2^31 bytes or more: CryptographicException, generic 22.
    Core::SimpleBuffer EncryptImpl(Core::ConstBufferDescriptor plainText) const override;
    // An envelope too short for its length field, sealed key or IV, or whose sealed key is longer
    // than this key's size: CryptographicException, generic 22. The wrong key: the OpenSSL error.
    Core::SimpleBuffer DecryptImpl(Core::ConstBufferDescriptor cipherText) const override;
    Core::SimpleBuffer GetAsPublicKeyDerImpl() const override;
    Core::SimpleBuffer GetAsPrivateKeyDerImpl() const override;

private:
    detail::OpenSslEvpPKeyPointer evpKey;
};

}} // namespace Torvex::Crypto
