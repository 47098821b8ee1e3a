/*
 * Exercises a key object through signing, sealing and opening envelopes, DER export and
 * certificate checks, and then RSA key generation. Most tests wrap shared OpenSSL keys, whole or
 * reduced to the public half, so that each one states what the holder can do. Where a result could
 * agree with itself and still be wrong, it is recomputed with direct OpenSSL calls. Errors are
 * told apart by category: OpenSSL codes for failed key operations, EINVAL for envelopes whose
 * layout doesn't add up. FIPS mode and the error queue live outside the key objects, so the
 * fixture resets both.
 */
#include "X509TestSupport.h"

#include "Crypto/CryptographicException.h"
#include "Crypto/ErrorCategoryOpenssl.h"
#include "Crypto/FipsMode.h"
#include "Crypto/GenerateOpenSslRsaKey.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cerrno>
#include <string>
#include <utility>

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Crypto::Test;

namespace {

class X509KeyOpenSslTest : public ::testing::Test
{
protected:
    void SetUp() override { ERR_clear_error(); }
    // FIPS mode is switched off here because a failed ASSERT leaves a test early, and the mode
    // would carry over into the next one. The queue is cleared last, so that anything Disable adds
    // to it goes too.
    void TearDown() override
    {
        FipsMode::Disable();
        ERR_clear_error();
    }
};

// A key object of its own that shares the OpenSSL key.
boost::shared_ptr<X509KeyOpenSsl> Wrap(EVP_PKEY* key)
{
    // The smart pointer releases one reference when it goes. Without taking one first, each
    // wrapper would give up a reference that belongs to the shared key's holder.
    EXPECT_EQ(1, EVP_PKEY_up_ref(key));
    return boost::make_shared<X509KeyOpenSsl>(detail::OpenSslEvpPKeyPointer(key));
}

// Gives a key object that can verify and seal, but not sign, open envelopes or export a private
// key.
boost::shared_ptr<X509KeyOpenSsl> WrapPublic(EVP_PKEY* key)
{
    return boost::make_shared<X509KeyOpenSsl>(PublicOnly(key));
}

Bytes RandomBytes(std::size_t size)
{
    Bytes bytes(size);
    // RAND_bytes is skipped for size zero, since an empty vector's data pointer may be null.
    if (size != 0)
    {
        EXPECT_EQ(1, RAND_bytes(bytes.data(), static_cast<int>(size)));
    }
    return bytes;
}

// An exception without a code yields a default error_code. Its value is 0, so neither
// IsOpenSslError nor a comparison with Generic(EINVAL) accepts it.
boost::system::error_code ErrorCodeOf(const CryptographicException& error)
{
    const auto* code = boost::get_error_info<TagErrorCode>(error);
    return code == nullptr ? boost::system::error_code() : *code;
}

// Runs the operation and returns the code of the CryptographicException it throws. If nothing is
// thrown, a failure is recorded and an empty code returned; exceptions of other types pass through
// to Google Test.
template <typename Operation>
boost::system::error_code CryptographicErrorOf(Operation operation)
{
    try
    {
        operation();
    }
    catch (const CryptographicException& error)
    {
        return ErrorCodeOf(error);
    }
    ADD_FAILURE() << "no CryptographicException";
    return boost::system::error_code();
}

boost::system::error_code Generic(int value)
{
    return boost::system::error_code(value, boost::system::generic_category());
}

// Categories are compared by address, because an error category is identified by its object and
// not by its name. The value is checked as well, as 0 means no error.
bool IsOpenSslError(const boost::system::error_code& code)
{
    return &code.category() == &ErrorCategoryOpenssl::Instance() && code.value() != 0;
}

// Verifies with OpenSSL directly, naming the digest, so that a wrong digest mapping shows.
bool VerifiesWith(const char* digestName, EVP_PKEY* key, const Bytes& data, const Bytes& signature)
{
    const detail::OpenSslEvpMdCtxPointer ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit_ex(ctx.get(), nullptr, digestName, nullptr, nullptr, key, nullptr) != 1)
    {
        return false;
    }
    // EVP_DigestVerify can return 0 or a negative value when a signature doesn't verify, so the
    // result is compared with 1 instead of being taken as a truth value.
    const bool result = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
    // A failed check leaves entries that could be mistaken for errors of the code under test.
    ERR_clear_error();
    return result;
}

// Encrypts with AES-256 in counter mode, which XORs the data with a keystream, so the output is as
// long as the input.
Bytes AesCtr(const Bytes& key, const Bytes& iv, const Bytes& data)
{
    const detail::OpenSslEvpCipherCtxPointer ctx(EVP_CIPHER_CTX_new());
    // The extra block is the room a block cipher may need in general. Counter mode adds no
    // padding, so the resize below brings the buffer back to the size of the data.
    Bytes out(data.size() + 16);
    int length = 0;
    int finalLength = 0;
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key.data(), iv.data()));
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx.get(), out.data(), &length, data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(1, EVP_EncryptFinal_ex(ctx.get(), out.data() + length, &finalLength));
    out.resize(static_cast<std::size_t>(length + finalLength));
    return out;
}

// Opens a sealed key with OpenSSL directly. The length goes in as the buffer's capacity and comes
// back as the plaintext's size: for a 1024-bit key and an AES-256 key, 128 shrinks to 32.
Bytes RsaPkcs1Decrypt(EVP_PKEY* key, const std::uint8_t* data, std::size_t size)
{
    const detail::OpenSslEvpPKeyCtxPointer ctx(EVP_PKEY_CTX_new(key, nullptr));
    Bytes out(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
    std::size_t length = out.size();
    EXPECT_EQ(1, EVP_PKEY_decrypt_init(ctx.get()));
    EXPECT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING));
    EXPECT_EQ(1, EVP_PKEY_decrypt(ctx.get(), out.data(), &length, data, size));
    out.resize(length);
    return out;
}

// Both the signing test and the FIPS test run over this table. An algorithm added here has to work
// in FIPS mode, or be singled out there as Md5 is.
const std::vector<std::pair<CryptographicHashAlgorithmType, const char*>> Digests = {
    {CryptographicHashAlgorithmType::Sha1, "SHA1"},     {CryptographicHashAlgorithmType::Sha256, "SHA256"},
    {CryptographicHashAlgorithmType::Sha384, "SHA384"}, {CryptographicHashAlgorithmType::Sha512, "SHA512"},
    {CryptographicHashAlgorithmType::Md5, "MD5"},
};

} // namespace

TEST_F(X509KeyOpenSslTest, SignAndVerifyWithEachDigest)
{
    const auto privateKey = Wrap(SharedRsaKey(0));
    const auto publicKey = WrapPublic(SharedRsaKey(0));
    const Bytes data = {'s', 'i', 'g', 'n', ' ', 'm', 'e'};
    Bytes changed = data;
    // Flips one bit and keeps the length, so a verification that ignored the content would show.
    changed.back() ^= 0x01;
    for (const auto& [algorithm, digestName] : Digests)
    {
        SCOPED_TRACE(digestName);
        const Bytes signature = ToBytes(privateKey->GenerateSignatureDerImpl(algorithm, View(data)));
        // An RSA signature is as long as the modulus, here 1024 bits or 128 bytes.
        EXPECT_EQ(static_cast<std::size_t>(EVP_PKEY_get_size(SharedRsaKey(0))), signature.size());
        // PKCS#1 v1.5 signatures are deterministic.
        EXPECT_EQ(signature, ToBytes(privateKey->GenerateSignatureDerImpl(algorithm, View(data))));
        EXPECT_TRUE(VerifiesWith(digestName, SharedRsaKey(0), data, signature));

        EXPECT_TRUE(publicKey->VerifySignatureDerImpl(algorithm, View(data), View(signature)));
        EXPECT_TRUE(privateKey->VerifySignatureDerImpl(algorithm, View(data), View(signature)));
        // A mismatch is an answer and not an error: changed data, a different digest, another key
        // and a signature of the wrong length all give false without an exception.
        EXPECT_FALSE(publicKey->VerifySignatureDerImpl(algorithm, View(changed), View(signature)));
        for (const auto& [other, otherName] : Digests)
        {
            if (other != algorithm)
            {
                EXPECT_FALSE(publicKey->VerifySignatureDerImpl(other, View(data), View(signature))) << otherName;
            }
        }
        const auto otherKey = WrapPublic(SharedRsaKey(1));
        EXPECT_FALSE(otherKey->VerifySignatureDerImpl(algorithm, View(data), View(signature)));
        EXPECT_FALSE(publicKey->VerifySignatureDerImpl(algorithm, View(data), View(Bytes{1, 2, 3})));
        ERR_clear_error();
    }
}

TEST_F(X509KeyOpenSslTest, EmptyDataAndUnknownDigestValue)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes empty;
    const Bytes signature = ToBytes(key->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(empty)));
    EXPECT_TRUE(VerifiesWith("SHA256", SharedRsaKey(0), empty, signature));

    // A value outside the enumeration leaves the digest to the library's default for the key.
    const auto unknown = static_cast<CryptographicHashAlgorithmType>(7);
    const Bytes data = {1, 2, 3};
    const Bytes defaultSignature = ToBytes(key->GenerateSignatureDerImpl(unknown, View(data)));
    // This shows only that signing and verifying settle on the same default, not which digest it
    // is.
    EXPECT_TRUE(key->VerifySignatureDerImpl(unknown, View(data), View(defaultSignature)));
}

TEST_F(X509KeyOpenSslTest, SigningNeedsThePrivateKey)
{
    const auto publicKey = WrapPublic(SharedRsaKey(0));
    const Bytes data = {1, 2, 3};
    const auto code = CryptographicErrorOf(
        [&] { publicKey->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data)); });
    EXPECT_TRUE(IsOpenSslError(code)) << code.message();
    // The key operations leave the queue to the caller; the code is its newest entry.
    EXPECT_EQ(static_cast<int>(ERR_peek_last_error()), code.value());
}

TEST_F(X509KeyOpenSslTest, Md5IsRefusedInFipsMode)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes data = {1, 2, 3};
    // Made before FIPS mode is enabled, since signing with MD5 is refused afterwards. The
    // signature has to be genuine, or a refusal to verify could not be told from a mismatch.
    const Bytes md5Signature = ToBytes(key->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Md5, View(data)));
    ASSERT_TRUE(FipsMode::Enable()) << FipsMode::TakeFirstErrorText();

    for (const auto& [algorithm, digestName] : Digests)
    {
        SCOPED_TRACE(digestName);
        ERR_clear_error();
        if (algorithm != CryptographicHashAlgorithmType::Md5)
        {
            const Bytes signature = ToBytes(key->GenerateSignatureDerImpl(algorithm, View(data)));
            EXPECT_TRUE(key->VerifySignatureDerImpl(algorithm, View(data), View(signature)));
            continue;
        }
        // The capture with an initializer is needed because C++17 does not let a lambda capture a
        // structured binding by name.
        const auto signCode =
            CryptographicErrorOf([&, &algorithm = algorithm] { key->GenerateSignatureDerImpl(algorithm, View(data)); });
        // The code's value is an int, while OpenSSL uses unsigned long. Going through unsigned int
        // prevents sign extension: 0x80000001 held in an int would otherwise become
        // 0xFFFFFFFF80000001 where unsigned long has 64 bits.
        EXPECT_TRUE(FipsMode::IsRefusal(static_cast<unsigned long>(static_cast<unsigned int>(signCode.value()))));
        EXPECT_EQ(NID_md5, FipsMode::GetRefusedAlgorithm(static_cast<unsigned int>(signCode.value())));
        ERR_clear_error();
        const auto verifyCode = CryptographicErrorOf(
            [&, &algorithm = algorithm] { key->VerifySignatureDerImpl(algorithm, View(data), View(md5Signature)); });
        EXPECT_TRUE(FipsMode::IsRefusal(static_cast<unsigned int>(verifyCode.value())));
    }

    // The same signature verifies again once the mode is off, so the refusal came from the mode
    // and not from the key or the bytes.
    FipsMode::Disable();
    EXPECT_TRUE(key->VerifySignatureDerImpl(CryptographicHashAlgorithmType::Md5, View(data), View(md5Signature)));
}

TEST_F(X509KeyOpenSslTest, EnvelopeLayoutAndRoundTrip)
{
    // The table below holds bare pointers, so this owner has to live as long as the table is used.
    const detail::OpenSslEvpPKeyPointer fullSizeKey = MakeRsaKey(2048);
    struct KeyCase
    {
        EVP_PKEY* key;
        std::size_t sealedKeyLength;
        Bytes lengthField;
    };
    // An envelope starts with the sealed key's length as four big-endian bytes. A 2048-bit key
    // seals to 256 bytes, which is 0x100 and so 00 00 01 00; a 1024-bit key seals to 128, which is
    // 0x80.
    const std::vector<KeyCase> keys = {
        {fullSizeKey.get(), 256, {0x00, 0x00, 0x01, 0x00}},
        {SharedRsaKey(0), 128, {0x00, 0x00, 0x00, 0x80}},
    };
    for (const KeyCase& keyCase : keys)
    {
        const auto privateKey = Wrap(keyCase.key);
        const auto publicKey = WrapPublic(keyCase.key);
        // With the 2048-bit key the IV starts at 4 + 256 = 260 and the data at 276.
        const std::size_t ivOffset = 4 + keyCase.sealedKeyLength;
        const std::size_t dataOffset = ivOffset + 16;
        // The sizes around the 16-byte block show that nothing is padded: the envelope grows by
        // exactly the length of the plaintext.
        for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u})
        {
            SCOPED_TRACE(std::to_string(keyCase.sealedKeyLength) + " byte key, " + std::to_string(size) + " bytes");
            const Bytes plain = RandomBytes(size);
            const Bytes envelope = ToBytes(publicKey->EncryptImpl(View(plain)));
            // Asserted and not just expected, because the slices below would run past the end of a
            // shorter envelope.
            ASSERT_EQ(dataOffset + size, envelope.size());
            EXPECT_EQ(keyCase.lengthField, Bytes(envelope.begin(), envelope.begin() + 4));

            // Taken apart by hand: the sealed AES-256 key, the IV, then AES-256-CTR data.
            const Bytes symmetricKey = RsaPkcs1Decrypt(keyCase.key, envelope.data() + 4, keyCase.sealedKeyLength);
            ASSERT_EQ(32u, symmetricKey.size());
            const Bytes iv(envelope.begin() + static_cast<long>(ivOffset),
                           envelope.begin() + static_cast<long>(dataOffset));
            EXPECT_EQ(Bytes(envelope.begin() + static_cast<long>(dataOffset), envelope.end()),
                      AesCtr(symmetricKey, iv, plain));

            EXPECT_EQ(plain, ToBytes(privateKey->DecryptImpl(View(envelope))));
        }
    }
}

TEST_F(X509KeyOpenSslTest, EnvelopesDifferEachTime)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes plain(64, 0x5A);
    // Each call needs a fresh key and IV. The same pair would repeat the keystream, and XORing two
    // such envelopes would give the XOR of their plaintexts.
    const Bytes first = ToBytes(key->EncryptImpl(View(plain)));
    const Bytes second = ToBytes(key->EncryptImpl(View(plain)));
    // The shared key has 1024 bits: the sealed key takes 128 bytes, the IV starts at 132, the data at 148.
    EXPECT_NE(Bytes(first.begin() + 4, first.begin() + 132), Bytes(second.begin() + 4, second.begin() + 132));
    EXPECT_NE(Bytes(first.begin() + 132, first.begin() + 148), Bytes(second.begin() + 132, second.begin() + 148));
    EXPECT_NE(Bytes(first.begin() + 148, first.end()), Bytes(second.begin() + 148, second.end()));
}

TEST_F(X509KeyOpenSslTest, FlippedBitInTheDataChangesOneByteOnly)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes plain = RandomBytes(100);
    Bytes envelope = ToBytes(key->EncryptImpl(View(plain)));
    // The data is XORed with a keystream, so flipping a bit of envelope byte 190 flips the same
    // bit of plaintext byte 42 and nothing else. DecryptImpl still returns a result of the full
    // length.
    envelope[148 + 42] ^= 0x10; // the data of a 1024-bit key's envelope starts at 148
    const Bytes decrypted = ToBytes(key->DecryptImpl(View(envelope)));
    ASSERT_EQ(plain.size(), decrypted.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        EXPECT_EQ(i == 42 ? (plain[i] ^ 0x10) : plain[i], decrypted[i]) << i;
    }
}

TEST_F(X509KeyOpenSslTest, WrongKeyOrDamagedSealedKeyIsAnOpenSslError)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes plain = RandomBytes(32);
    const Bytes envelope = ToBytes(key->EncryptImpl(View(plain)));
    Bytes damagedKey = envelope;
    // Byte 104 lies within the sealed key, which fills bytes 4 to 131.
    damagedKey[4 + 100] ^= 0x01;
    Bytes shortKey = envelope;
    // The layout still adds up with L = 127: the IV then starts at 131 and 33 bytes are left as
    // data. The error therefore has to come from the RSA step.
    shortKey[3] = 0x7F; // L = 127, one byte less than the key size
    // The first four zeros are a length of 0, the other sixteen an IV with no data after it, so
    // this layout is complete as well.
    Bytes emptyKey(4 + 16, 0x00);

    // Each of these envelopes is long enough for the length it states. That separates them from
    // the malformed ones, which are refused with EINVAL: here the code must be OpenSSL's and match
    // the newest queue entry.
    const std::vector<std::pair<const char*, std::pair<boost::shared_ptr<X509KeyOpenSsl>, Bytes>>> cases = {
        {"another key", {Wrap(SharedRsaKey(1)), envelope}},
        {"public key only", {WrapPublic(SharedRsaKey(0)), envelope}},
        {"damaged sealed key", {key, damagedKey}},
        {"sealed key one byte short", {key, shortKey}},
        {"no sealed key", {key, emptyKey}},
    };
    for (const auto& [description, input] : cases)
    {
        SCOPED_TRACE(description);
        ERR_clear_error();
        const auto code = CryptographicErrorOf([&input = input] { input.first->DecryptImpl(View(input.second)); });
        EXPECT_TRUE(IsOpenSslError(code)) << code.message();
        EXPECT_EQ(static_cast<int>(ERR_peek_last_error()), code.value());
    }
}

TEST_F(X509KeyOpenSslTest, MalformedEnvelopeIsInvalidArgument)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes envelope = ToBytes(key->EncryptImpl(View(RandomBytes(10))));
    // The key has 128 bytes, so 0x81 = 129 is one too many. The cuts of the valid envelope end
    // inside the sealed key (100), right before the IV (132) and one byte before the IV's end
    // (147).
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", Bytes()},
        {"three bytes", Bytes{0x00, 0x00, 0x01}},
        {"length field larger than the key", Bytes{0x00, 0x00, 0x00, 0x81}},
        {"length field far too large", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"shorter than the sealed key", Bytes(envelope.begin(), envelope.begin() + 100)},
        {"sealed key without IV", Bytes(envelope.begin(), envelope.begin() + 132)},
        {"IV cut short", Bytes(envelope.begin(), envelope.begin() + 147)},
    };
    for (const auto& [description, bytes] : cases)
    {
        SCOPED_TRACE(description);
        EXPECT_EQ(Generic(EINVAL), CryptographicErrorOf([&, &bytes = bytes] { key->DecryptImpl(View(bytes)); }));
    }
    // The IV complete and no data: an empty plaintext, not an error.
    const Bytes empty = ToBytes(key->EncryptImpl(View(Bytes())));
    // This envelope is exactly 148 bytes long, one more than the longest one refused above.
    EXPECT_TRUE(ToBytes(key->DecryptImpl(View(empty))).empty());
}

TEST_F(X509KeyOpenSslTest, EnvelopeNeedsAnRsaKey)
{
    const auto key = Wrap(SharedEcKey());
    const Bytes plain = {1, 2, 3};
    EXPECT_TRUE(IsOpenSslError(CryptographicErrorOf([&] { key->EncryptImpl(View(plain)); })));
    const Bytes envelope = ToBytes(Wrap(SharedRsaKey(0))->EncryptImpl(View(plain)));
    Bytes shortEnvelope = envelope;
    // Lowers the length field from 128 to 0x40 = 64. The envelope is still long enough for that,
    // so the expected error is OpenSSL's for the key and not the EINVAL of a malformed layout.
    shortEnvelope[2] = 0x00;
    shortEnvelope[3] = 0x40;
    EXPECT_TRUE(IsOpenSslError(CryptographicErrorOf([&] { key->DecryptImpl(View(shortEnvelope)); })));
}

TEST_F(X509KeyOpenSslTest, PlainTextTooLargeForTheLibraryIsRefusedBeforeReading)
{
    const auto key = Wrap(SharedRsaKey(0));
    // One real byte stands behind a claimed size of 0x80000000, so reading the data would run out
    // of bounds. That size is 2^31, one more than the largest int, the type in which
    // EVP_EncryptUpdate takes its length.
    const std::uint8_t byte = 0;
    EXPECT_EQ(Generic(EINVAL),
              CryptographicErrorOf([&] { key->EncryptImpl(ConstBufferDescriptor{&byte, 0x80000000ull}); }));
}

TEST_F(X509KeyOpenSslTest, PublicKeyDerRoundTrip)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes der = ToBytes(key->GetAsPublicKeyDerImpl());
    EXPECT_EQ(PublicKeyDer(SharedRsaKey(0)), der);
    // The public encoding must be the same whether or not the object also holds the private half.
    EXPECT_EQ(der, ToBytes(WrapPublic(SharedRsaKey(0))->GetAsPublicKeyDerImpl()));

    const unsigned char* cursor = der.data();
    detail::OpenSslEvpPKeyPointer decoded(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())));
    ASSERT_TRUE(decoded);
    // Compared before the move below, which leaves decoded empty.
    EXPECT_EQ(1, EVP_PKEY_eq(decoded.get(), SharedRsaKey(0)));
    // The decoded key opens nothing but checks signatures of the original.
    const auto reread = boost::make_shared<X509KeyOpenSsl>(std::move(decoded));
    const Bytes data = {9, 8, 7};
    const SimpleBuffer signature = key->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data));
    EXPECT_TRUE(reread->VerifySignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data),
                                               ConstBufferDescriptor{signature.Data(), signature.Size()}));
}

TEST_F(X509KeyOpenSslTest, PrivateKeyDerIsPkcs1AndRoundTrips)
{
    const auto key = Wrap(SharedRsaKey(0));
    const Bytes der = ToBytes(key->GetAsPrivateKeyDerImpl());
    // RSAPrivateKey: SEQUENCE (two length bytes), version INTEGER 0, then the 1024-bit modulus
    // (129 bytes with its leading zero). PKCS#8 would have an algorithm SEQUENCE after the version.
    ASSERT_GT(der.size(), 11u);
    EXPECT_EQ(0x30, der[0]);
    EXPECT_EQ(0x82, der[1]);
    // 02 01 00 is the version. 02 81 81 opens an INTEGER of 129 bytes: lengths above 127 take the
    // long form, where the first 81 announces one length byte and the second is 129. The final 00
    // keeps a modulus with its top bit set from reading as negative.
    EXPECT_EQ((Bytes{0x02, 0x01, 0x00, 0x02, 0x81, 0x81, 0x00}), Bytes(der.begin() + 4, der.begin() + 11));

    const unsigned char* cursor = der.data();
    detail::OpenSslEvpPKeyPointer decoded(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size())));
    ASSERT_TRUE(decoded);
    // EVP_PKEY_eq compares only the public parts, so the private half is shown by opening an
    // envelope below.
    EXPECT_EQ(1, EVP_PKEY_eq(decoded.get(), SharedRsaKey(0)));
    // The decoded key opens envelopes sealed for the original.
    const Bytes plain = RandomBytes(50);
    const Bytes envelope = ToBytes(key->EncryptImpl(View(plain)));
    const auto reread = boost::make_shared<X509KeyOpenSsl>(std::move(decoded));
    EXPECT_EQ(plain, ToBytes(reread->DecryptImpl(View(envelope))));
    // DER has one encoding for a value, so the reread key must export identical bytes.
    EXPECT_EQ(der, ToBytes(reread->GetAsPrivateKeyDerImpl()));
}

TEST_F(X509KeyOpenSslTest, PublicKeyHasNoPrivateDer)
{
    const auto publicKey = WrapPublic(SharedRsaKey(0));
    EXPECT_TRUE(IsOpenSslError(CryptographicErrorOf([&] { publicKey->GetAsPrivateKeyDerImpl(); })));
}

TEST_F(X509KeyOpenSslTest, EvpKeyIsHandedOutWithItsOwnReference)
{
    // Uses a key of its own, since a shared one would be kept alive by its holder and hide a
    // missing reference.
    auto key = boost::make_shared<X509KeyOpenSsl>(MakeRsaKey(1024));
    // Each call adds a reference that the caller has to release with EVP_PKEY_free. With the
    // object's own there are three after both calls, two after the first free and one after the
    // reset.
    EVP_PKEY* first = key->GetEvpPKey();
    EVP_PKEY* second = key->GetEvpPKey();
    EXPECT_EQ(first, second);
    EVP_PKEY_free(first);
    key.reset();
    // Still alive through the second reference (AddressSanitizer would see a use after free).
    EXPECT_EQ(1024, EVP_PKEY_get_bits(second));
    EVP_PKEY_free(second);
}

TEST_F(X509KeyOpenSslTest, VerifyCertificateDer)
{
    EVP_PKEY* issuer = SharedRsaKey(0);
    const auto issuerKey = WrapPublic(issuer);
    // The leaf carries key 1 and is signed with key 0. Using two keys tells the key that signed a
    // certificate from the key inside it.
    const Bytes signedByIssuer = ToDer(MakeCertificate(CertificateRequest{
        {{NID_commonName, V_ASN1_UTF8STRING, "Leaf"}}, {{NID_commonName, V_ASN1_UTF8STRING, "CA"}},
        SharedRsaKey(1), issuer, EVP_sha256()}).get());
    // Three outcomes are kept apart: a certificate object when the signature matches, null when it
    // doesn't, and an exception when the bytes are not a certificate.
    const auto certificate = issuerKey->VerifyCertificateDer(View(signedByIssuer));
    ASSERT_NE(nullptr, certificate);
    EXPECT_EQ(L"Leaf", certificate->GetSubjectCommonName());
    EXPECT_EQ(signedByIssuer, ToBytes(certificate->GetAsDerImpl()));

    const Bytes selfSigned = ToDer(MakeSelfSigned(SharedRsaKey(2), "Other").get());
    EXPECT_EQ(nullptr, issuerKey->VerifyCertificateDer(View(selfSigned)));
    // The subject's key did not sign it either.
    EXPECT_EQ(nullptr, WrapPublic(SharedRsaKey(1))->VerifyCertificateDer(View(signedByIssuer)));

    Bytes tampered = signedByIssuer;
    // The signature closes the encoding and is longer than ten bytes, so this hits the signature:
    // the certificate still parses and only the check fails.
    tampered[tampered.size() - 10] ^= 0x01;
    EXPECT_EQ(nullptr, issuerKey->VerifyCertificateDer(View(tampered)));

    ERR_clear_error();
    // The SEQUENCE claims three bytes and only two follow.
    EXPECT_THROW(issuerKey->VerifyCertificateDer(View(Bytes{0x30, 0x03, 0x02, 0x01})), OpenSslCryptographicException);
}

TEST_F(X509KeyOpenSslTest, CertificateSignedWithMd5DoesNotVerifyInFipsMode)
{
    EVP_PKEY* issuer = SharedRsaKey(0);
    const auto issuerKey = WrapPublic(issuer);
    const Bytes md5Signed = ToDer(MakeCertificate(CertificateRequest{
        {{NID_commonName, V_ASN1_UTF8STRING, "Old"}}, {{NID_commonName, V_ASN1_UTF8STRING, "CA"}},
        SharedRsaKey(1), issuer, EVP_md5()}).get());
    const Bytes sha1Signed = ToDer(MakeCertificate(CertificateRequest{
        {{NID_commonName, V_ASN1_UTF8STRING, "Newer"}}, {{NID_commonName, V_ASN1_UTF8STRING, "CA"}},
        SharedRsaKey(1), issuer, EVP_sha1()}).get());
    EXPECT_NE(nullptr, issuerKey->VerifyCertificateDer(View(md5Signed)));

    ASSERT_TRUE(FipsMode::Enable()) << FipsMode::TakeFirstErrorText();
    // Cleared so that the newest entry read below comes from the verification and not from
    // enabling the mode.
    ERR_clear_error();
    // A refused digest gives null here, just like a wrong signature, whereas
    // VerifySignatureDerImpl throws. Only the queue tells the two cases apart.
    EXPECT_EQ(nullptr, issuerKey->VerifyCertificateDer(View(md5Signed)));
    EXPECT_TRUE(FipsMode::IsRefusal(ERR_peek_last_error()));
    // A SHA-1 certificate from the same issuer still verifies, so the mode refuses the digest and
    // not certificates as such.
    EXPECT_NE(nullptr, issuerKey->VerifyCertificateDer(View(sha1Signed)));
}

TEST_F(X509KeyOpenSslTest, KeyObjectWithoutKeyThrowsInsteadOfCrashing)
{
    const auto empty = boost::make_shared<X509KeyOpenSsl>(detail::OpenSslEvpPKeyPointer());
    const Bytes data = {1};
    const Bytes certificate = ToDer(MakeSelfSigned(SharedRsaKey(0), "Any").get());
    // Asking for the key is the one call on an empty object that returns, with null; the
    // operations below must throw.
    EXPECT_EQ(nullptr, empty->GetEvpPKey());
    EXPECT_THROW(empty->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data)),
                 CryptographicException);
    EXPECT_THROW(empty->VerifySignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data), View(data)),
                 CryptographicException);
    EXPECT_THROW(empty->VerifyCertificateDer(View(certificate)), CryptographicException);
    EXPECT_THROW(empty->EncryptImpl(View(data)), CryptographicException);
    // 300 zero bytes read as a key length of 0, an IV and data, so the envelope is not too short
    // for its layout.
    EXPECT_THROW(empty->DecryptImpl(View(Bytes(300, 0))), CryptographicException);
    EXPECT_THROW(empty->GetAsPublicKeyDerImpl(), CryptographicException);
    EXPECT_THROW(empty->GetAsPrivateKeyDerImpl(), CryptographicException);
}

TEST_F(X509KeyOpenSslTest, GeneratedRsaKey)
{
    const detail::OpenSslEvpPKeyPointer key = GenerateOpenSslRsaKey::Make(1024);
    ASSERT_TRUE(key);
    EXPECT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(key.get()));
    EXPECT_EQ(1024, EVP_PKEY_get_bits(key.get()));
    // With a null pointer to start from, EVP_PKEY_get_bn_param allocates the number, and the test
    // has to free it.
    BIGNUM* exponent = nullptr;
    ASSERT_EQ(1, EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent));
    EXPECT_EQ(65537u, BN_get_word(exponent));
    BN_free(exponent);
}

TEST_F(X509KeyOpenSslTest, RefusedKeySizesDrainTheQueueIntoTheException)
{
    // OpenSSL requires an RSA modulus of at least 512 bits, which rules out 0 and 100. 0x80000000
    // is the first value that doesn't fit an int.
    for (const unsigned int bits : {0u, 100u, 0x80000000u})
    {
        SCOPED_TRACE(bits);
        try
        {
            GenerateOpenSslRsaKey::Make(bits);
            ADD_FAILURE() << "no exception";
        }
        catch (const OpenSslCryptographicException& error)
        {
            // Key generation differs from the key operations above: it moves the queue's entries
            // into the exception, so at least one is recorded there and none is left behind.
            EXPECT_GE(error.errorCodeCount, 1u);
            EXPECT_NE(0u, error.errorCodes[0]);
        }
        EXPECT_EQ(0u, ERR_peek_error());
    }
}
