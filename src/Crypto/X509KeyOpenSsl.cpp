/*
 * Signs, verifies, seals and opens data with one EVP_PKEY, and exports it as DER. These operations
 * borrow the key through RequireKey or RequireRsaKey before using it, since the constructor
 * accepts an empty owner. EncryptImpl and DecryptImpl share one envelope layout: a 4-byte
 * big-endian length of the sealed key, the sealed key, the IV, then AES-256-CTR data as long as
 * the plaintext. A change to the layout has to be made in both. Contexts and buffers are local to
 * a call; the key is the only state an object holds.
 */
#include "Crypto/X509KeyOpenSsl.h"

#include "Core/AssertionFailed.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/FipsMode.h"
#include "Crypto/GetOpenSslDigest.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslMemoryBio.h"
#include "Crypto/X509CertificateOpenSsl.h"

#include <boost/system/error_code.hpp>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Torvex { namespace Crypto {

namespace {

// Length of the envelope's big-endian length field.
constexpr std::size_t EnvelopeLengthFieldSize = 4;

[[noreturn]] void ThrowGeneric(const Core::ThrowLocation& location, int value)
{
    throw CryptographicException(location)
        << Core::TagErrorCode(boost::system::error_code(value, boost::system::generic_category()));
}

// OpenSSL wants a valid pointer even for no bytes.
const unsigned char* BytesOrEmpty(Core::ConstBufferDescriptor bytes)
{
    static const unsigned char empty = 0;
    return bytes.size == 0 ? &empty : bytes.data;
}

// Bytes that may hold secrets: wiped before the memory is given back.
class SecretBytes
{
public:
    // At least one byte, so that OpenSSL always gets a valid pointer.
    explicit SecretBytes(std::size_t size) : bytes(size == 0 ? 1 : size) {}
    // Without copies, and with a vector that is never resized, there is one block of memory to
    // wipe.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes()
    {
        if (!bytes.empty())
        {
            OPENSSL_cleanse(bytes.data(), bytes.size());
        }
    }

    unsigned char* Data() { return bytes.data(); }
    Core::SimpleBuffer ToBuffer(std::size_t size) const { return Core::SimpleBuffer(bytes.data(), size); }

private:
    std::vector<unsigned char> bytes;
};

// Widening both counts before adding avoids int overflow. For a 100-byte text the counts are
// normally 100 and 0, since a stream mode leaves nothing for the final call.
void CheckLengthUnchanged(int updateLength, int finalLength, std::uint64_t expected)
{
    // Counter mode keeps the length; anything else means the library misbehaves, and the caller
    // must not receive a truncated or padded buffer.
    if (updateLength < 0 || finalLength < 0
        || static_cast<std::uint64_t>(updateLength) + static_cast<std::uint64_t>(finalLength) != expected)
    {
        Core::AssertionFailed(TORVEX_THROW_LOCATION,
                        "narrow_cast<std::size_t>(updateLength + finalLength) == plainText.size()", nullptr);
    }
}

// The result is borrowed, so callers must not free it. An error is queued by hand so that a
// missing key is thrown the same way as a failure inside OpenSSL.
EVP_PKEY* RequireKey(const detail::OpenSslEvpPKeyPointer& evpKey)
{
    if (!evpKey)
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_NO_KEY_SET);
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return evpKey.get();
}

EVP_PKEY* RequireRsaKey(const detail::OpenSslEvpPKeyPointer& evpKey)
{
    EVP_PKEY* key = RequireKey(evpKey);
    // The envelope format seals its key with RSA PKCS#1 v1.5 only.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_EXPECTING_AN_RSA_KEY);
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return key;
}

// In FIPS mode the digest must be approved; the refusal is queued and thrown as the newest error.
// No digest (a value outside the enumeration) leaves the key's default, an approved one.
void RefuseDigestInFipsMode(CryptographicHashAlgorithmType algorithm)
{
    const EVP_MD* digest = GetOpenSslDigest(algorithm);
    if (digest != nullptr && !FipsMode::CheckDigest(EVP_MD_get_type(digest), FipsAlgorithmUse::SignatureDigest))
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
}

// In FIPS mode a certificate signed with a refused digest does not verify; the refusal stays queued.
bool IsCertificateSignatureAllowedInFipsMode(const X509* certificate)
{
    int digestNid = NID_undef;
    int keyNid = NID_undef;
    // Splits the signature algorithm into digest and key type, for example sha256WithRSAEncryption
    // into SHA-256 and RSA. An unknown algorithm, or one such as Ed25519 that names no separate
    // digest, has no digest to check and goes on to X509_verify.
    if (OBJ_find_sigid_algs(X509_get_signature_nid(certificate), &digestNid, &keyNid) != 1 || digestNid == NID_undef)
    {
        return true;
    }
    return FipsMode::CheckDigest(digestNid, FipsAlgorithmUse::SignatureDigest);
}

} // namespace

// An empty owner is accepted here, unlike in the certificate and request constructors; the
// operations then throw, and GetEvpPKey returns NULL.
X509KeyOpenSsl::X509KeyOpenSsl(detail::OpenSslEvpPKeyPointer&& key)
    : evpKey(std::move(key))
{
}

X509KeyOpenSsl::~X509KeyOpenSsl() = default;

EVP_PKEY* X509KeyOpenSsl::GetEvpPKey() const
{
    // Adds a reference for the caller, who must release it with EVP_PKEY_free. An empty owner
    // skips the call and yields NULL.
    if (evpKey && EVP_PKEY_up_ref(evpKey.get()) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return evpKey.get();
}

Core::SimpleBuffer X509KeyOpenSsl::GenerateSignatureDerImpl(CryptographicHashAlgorithmType algorithm,
                                                      Core::ConstBufferDescriptor data) const
{
    EVP_PKEY* key = RequireKey(evpKey);
    RefuseDigestInFipsMode(algorithm);
    const detail::OpenSslEvpMdCtxPointer ctx(EVP_MD_CTX_new());
    if (!ctx)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    if (EVP_DigestSignInit(ctx.get(), nullptr, GetOpenSslDigest(algorithm), nullptr, key) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    if (EVP_DigestUpdate(ctx.get(), BytesOrEmpty(data), static_cast<std::size_t>(data.size)) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    std::size_t length = 0;
    // Without a buffer, the final call only reports the largest size the signature can have.
    if (EVP_DigestSignFinal(ctx.get(), nullptr, &length) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    std::vector<unsigned char> signature(length);
    if (EVP_DigestSignFinal(ctx.get(), signature.data(), &length) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    // The second call set length to the bytes written, which for ECDSA can be fewer than the
    // buffer holds: a P-256 signature needs at most 72 bytes and often takes 70 or 71. Hence
    // length, not signature.size().
    return Core::SimpleBuffer(signature.data(), length);
}

bool X509KeyOpenSsl::VerifySignatureDerImpl(CryptographicHashAlgorithmType algorithm, Core::ConstBufferDescriptor data,
                                            Core::ConstBufferDescriptor signature) const
{
    EVP_PKEY* key = RequireKey(evpKey);
    RefuseDigestInFipsMode(algorithm);
    const detail::OpenSslEvpMdCtxPointer ctx(EVP_MD_CTX_new());
    if (!ctx)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, GetOpenSslDigest(algorithm), nullptr, key) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    if (EVP_DigestUpdate(ctx.get(), BytesOrEmpty(data), static_cast<std::size_t>(data.size)) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    // Gives 1 for a match, 0 for a signature that does not match and a negative value for other
    // errors, so a mismatch is returned as false and is not an exception.
    const int result =
        EVP_DigestVerifyFinal(ctx.get(), BytesOrEmpty(signature), static_cast<std::size_t>(signature.size));
    if (result < 0)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return result != 0;
}

// Bytes that do not decode throw, while a refused digest or a signature this key did not make
// gives a null pointer. X509_verify looks at the signature alone; dates and names play no part in
// the result.
boost::shared_ptr<IX509Certificate> X509KeyOpenSsl::VerifyCertificateDer(Core::ConstBufferDescriptor certificateDer) const
{
    EVP_PKEY* key = RequireKey(evpKey);
    boost::shared_ptr<X509CertificateOpenSsl> certificate = X509CertificateOpenSsl::MakeFromDer(certificateDer);
    const detail::OpenSslX509Pointer copy(certificate->GetX509Copy());
    if (!IsCertificateSignatureAllowedInFipsMode(copy.get()))
    {
        return boost::shared_ptr<IX509Certificate>();
    }
    if (X509_verify(copy.get(), key) != 1)
    {
        return boost::shared_ptr<IX509Certificate>();
    }
    return certificate;
}

Core::SimpleBuffer X509KeyOpenSsl::EncryptImpl(Core::ConstBufferDescriptor plainText) const
{
    if (plainText.size > static_cast<std::uint64_t>(INT_MAX))
    {
        ThrowGeneric(TORVEX_THROW_LOCATION, EINVAL);
    }
    EVP_PKEY* key = RequireRsaKey(evpKey);
    const detail::OpenSslEvpCipherCtxPointer ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    const EVP_CIPHER* cipher = EVP_aes_256_ctr();
    const int keySize = EVP_PKEY_get_size(key);
    const int ivLength = EVP_CIPHER_get_iv_length(cipher);
    if (keySize <= 0 || ivLength <= 0)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    // The RSA result is as long as the modulus, so a 2048-bit key needs 256 bytes here.
    std::vector<unsigned char> sealedKey(static_cast<std::size_t>(keySize));
    std::vector<unsigned char> iv(static_cast<std::size_t>(ivLength));
    unsigned char* sealedKeyData = sealedKey.data();
    int sealedKeyLength = 0;
    EVP_PKEY* keys[] = {key};
    // Generates a random AES key and IV, writes the IV to iv and encrypts the AES key for the one
    // key in keys. It returns the number of keys handled, hence 1.
    if (EVP_SealInit(ctx.get(), cipher, &sealedKeyData, &sealedKeyLength, iv.data(), keys, 1) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    if (sealedKeyLength < 0 || static_cast<std::size_t>(sealedKeyLength) > sealedKey.size())
    {
        ThrowGeneric(TORVEX_THROW_LOCATION, ERANGE);
    }

    // Every part is at most INT_MAX bytes (checked above), so the envelope's size cannot wrap and
    // it always holds at least the length field.
    const std::size_t keyLength = static_cast<std::size_t>(sealedKeyLength);
    // With a 2048-bit key and the 16-byte IV the data starts at 4 + 256 + 16 = 276, so 100 bytes
    // of text give an envelope of 376 bytes.
    const std::size_t dataOffset = EnvelopeLengthFieldSize + keyLength + static_cast<std::size_t>(ivLength);
    const std::size_t dataLength = static_cast<std::size_t>(static_cast<int>(plainText.size));
    std::vector<unsigned char> envelope(dataOffset + dataLength);
    const std::uint32_t lengthField = static_cast<std::uint32_t>(keyLength);
    // Most significant byte first: 256 is stored as 0, 0, 1, 0. DecryptImpl reads it back in the
    // same order.
    envelope[0] = static_cast<unsigned char>(lengthField >> 24);
    envelope[1] = static_cast<unsigned char>(lengthField >> 16);
    envelope[2] = static_cast<unsigned char>(lengthField >> 8);
    envelope[3] = static_cast<unsigned char>(lengthField);
    std::memcpy(envelope.data() + EnvelopeLengthFieldSize, sealedKey.data(), keyLength);
    std::memcpy(envelope.data() + EnvelopeLengthFieldSize + keyLength, iv.data(), iv.size());

    unsigned char* out = envelope.data() + dataOffset;
    int updateLength = 0;
    if (EVP_EncryptUpdate(ctx.get(), out, &updateLength, BytesOrEmpty(plainText), static_cast<int>(dataLength)) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    int finalLength = 0;
    if (EVP_SealFinal(ctx.get(), out + updateLength, &finalLength) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    CheckLengthUnchanged(updateLength, finalLength, plainText.size);
    return Core::SimpleBuffer(envelope.data(), envelope.size());
}

Core::SimpleBuffer X509KeyOpenSsl::DecryptImpl(Core::ConstBufferDescriptor cipherText) const
{
    const EVP_CIPHER* cipher = EVP_aes_256_ctr();
    const std::uint64_t size = cipherText.size;
    if (size < EnvelopeLengthFieldSize)
    {
        ThrowGeneric(TORVEX_THROW_LOCATION, EINVAL);
    }
    const unsigned char* bytes = cipherText.data;
    // Widened before the shift, so that a top byte of 128 or more does not reach the sign bit of
    // an int and the sums below cannot wrap.
    const std::uint64_t keyLength = (static_cast<std::uint64_t>(bytes[0]) << 24)
                                    | (static_cast<std::uint64_t>(bytes[1]) << 16)
                                    | (static_cast<std::uint64_t>(bytes[2]) << 8) | static_cast<std::uint64_t>(bytes[3]);
    EVP_PKEY* key = RequireRsaKey(evpKey);
    const int keySize = EVP_PKEY_get_size(key);
    // keyLength comes from the input, so it is bounded by the key size and the envelope's size
    // before it serves as an offset or is cast to int.
    if (keySize <= 0 || keyLength > static_cast<std::uint64_t>(keySize) || size < EnvelopeLengthFieldSize + keyLength)
    {
        ThrowGeneric(TORVEX_THROW_LOCATION, EINVAL);
    }
    const std::uint64_t ivLength = static_cast<std::uint64_t>(EVP_CIPHER_get_iv_length(cipher));
    const std::uint64_t dataOffset = EnvelopeLengthFieldSize + keyLength + ivLength;
    // The first test keeps the subtraction from wrapping below zero: an envelope of 376 bytes
    // leaves 376 - 276 = 100 bytes of data, and one of 276 bytes leaves none and is accepted.
    if (size < dataOffset || size - dataOffset > static_cast<std::uint64_t>(INT_MAX))
    {
        ThrowGeneric(TORVEX_THROW_LOCATION, EINVAL);
    }
    const unsigned char* sealedKey = bytes + EnvelopeLengthFieldSize;
    const unsigned char* iv = sealedKey + keyLength;
    const unsigned char* data = bytes + dataOffset;
    const std::size_t dataLength = static_cast<std::size_t>(size - dataOffset);

    const detail::OpenSslEvpCipherCtxPointer ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    // Decrypts the AES key with the private key and sets the cipher up with it and the IV, so it
    // has to come before any data.
    if (EVP_OpenInit(ctx.get(), cipher, sealedKey, static_cast<int>(keyLength), iv, key) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    // The plaintext goes into a buffer that is wiped also when a later step throws.
    SecretBytes out(dataLength);
    static const unsigned char empty = 0;
    int updateLength = 0;
    if (EVP_DecryptUpdate(ctx.get(), out.Data(), &updateLength, dataLength == 0 ? &empty : data,
                          static_cast<int>(dataLength))
        != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    int finalLength = 0;
    if (EVP_OpenFinal(ctx.get(), out.Data() + updateLength, &finalLength) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    CheckLengthUnchanged(updateLength, finalLength, dataLength);
    // dataLength rather than the buffer's size, which is 1 for an empty text.
    return out.ToBuffer(dataLength);
}

Core::SimpleBuffer X509KeyOpenSsl::GetAsPublicKeyDerImpl() const
{
    EVP_PKEY* key = RequireKey(evpKey);
    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    // Writes the SubjectPublicKeyInfo form; for a private key only the public half is encoded.
    if (!sink || i2d_PUBKEY_bio(sink.get(), key) == 0)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::CopyMemorySink(sink.get());
}

Core::SimpleBuffer X509KeyOpenSsl::GetAsPrivateKeyDerImpl() const
{
    EVP_PKEY* key = RequireKey(evpKey);
    // A secure-memory sink wipes the key bytes when it is freed.
    const detail::OpenSslBioPointer sink(BIO_new(BIO_s_secmem()));
    // i2d_PrivateKey_bio writes the key type's own structure, which for RSA is RSAPrivateKey and
    // not a PKCS#8 wrapper.
    if (!sink || i2d_PrivateKey_bio(sink.get(), key) == 0)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::CopyMemorySink(sink.get());
}

}} // namespace Torvex::Crypto
