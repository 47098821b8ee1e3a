#pragma once

#include "Crypto/CryptographicHashAlgorithmType.h"
#include "Core/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Crypto {

class IX509Certificate;

// A public or private key.
class IX509Key : private boost::noncopyable
{
public:
    virtual ~IX509Key() = default;

    // The key type's raw signature of data (for RSA a PKCS#1 v1.5 signature of the digest).
    virtual Core::SimpleBuffer GenerateSignatureDerImpl(CryptographicHashAlgorithmType algorithm,
                                                  Core::ConstBufferDescriptor data) const = 0;
    // False for a signature that does not match; an exception only when the check cannot run.
    virtual bool VerifySignatureDerImpl(CryptographicHashAlgorithmType algorithm, Core::ConstBufferDescriptor data,
                                        Core::ConstBufferDescriptor signature) const = 0;
    // The certificate when its signature verifies with this key, else an empty pointer.
    virtual boost::shared_ptr<IX509Certificate> VerifyCertificateDer(Core::ConstBufferDescriptor certificateDer) const = 0;
    // Envelope encryption with AES-256-CTR under a random key sealed with this RSA key:
    // [4-byte big-endian L][L bytes sealed key][16 bytes IV][ciphertext, as long as the plaintext].
    virtual Core::SimpleBuffer EncryptImpl(Core::ConstBufferDescriptor plainText) const = 0;
    // Opens an envelope made by EncryptImpl with the matching public key. Counter mode has no
    // integrity check: damaged data decrypts to wrong bytes without an error.
    virtual Core::SimpleBuffer DecryptImpl(Core::ConstBufferDescriptor cipherText) const = 0;
    // SubjectPublicKeyInfo DER.
    virtual Core::SimpleBuffer GetAsPublicKeyDerImpl() const = 0;
    // The key type's traditional private-key DER (for RSA the PKCS#1 RSAPrivateKey structure).
    virtual Core::SimpleBuffer GetAsPrivateKeyDerImpl() const = 0;
};

}} // namespace Torvex::Crypto
