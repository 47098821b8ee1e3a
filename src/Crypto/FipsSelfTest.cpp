/*
 * Builds a list of named computations with fixed inputs and known results, and checks such a list
 * against what OpenSSL computes. The helpers decode the vectors and wrap a digest or cipher in a
 * lambda, so building the list makes no OpenSSL call; the work happens when Run invokes each
 * lambda. A lambda reports a failed call by returning false and otherwise leaves exactly the
 * result bytes in its output, because Run compares whole vectors, length included. The first
 * failure goes to FipsMode, which queues it under the test's name.
 */
#include "Crypto/FipsSelfTest.h"

#include "Crypto/FipsMode.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pkcs12.h>

#include <memory>
#include <string>

namespace Torvex { namespace Crypto {

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Two digits make one byte, high digit first: "0a58" gives 0x0a, 0x58. A pair that does not start
// with a number makes std::stoul throw.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    // Comparing i + 1 with the size skips a lone last digit and keeps empty text out of the loop;
    // size() - 1 would wrap around to a huge value there.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Takes the function that returns the digest, not the digest itself, so the lookup waits until the
// test runs.
FipsKnownAnswerTest DigestTest(const std::string& name, const EVP_MD* (*digest)(), const std::string& expected)
{
    return {name,
            [digest](Bytes& output) {
                const Bytes message = FromText("abc");
                output.resize(EVP_MAX_MD_SIZE);
                unsigned int length = 0;
                if (EVP_Digest(message.data(), message.size(), output.data(), &length, digest(), nullptr) != 1)
                {
                    return false;
                }
                // The buffer starts at the largest digest size and shrinks to the reported one, 20
                // bytes for SHA-1; left at full size it would never equal the expected value.
                output.resize(length);
                return true;
            },
            FromHex(expected)};
}

// Encrypts whole blocks without padding.
FipsKnownAnswerTest CipherTest(const std::string& name, const EVP_CIPHER* (*cipher)(), const std::string& key,
                               const std::string& iv, const std::string& plainText, const std::string& expected)
{
    // The strings are captured by value because the lambda outlives this call's parameters.
    return {name,
            [cipher, key, iv, plainText](Bytes& output) {
                const Bytes keyBytes = FromHex(key);
                const Bytes ivBytes = FromHex(iv);
                const Bytes input = FromHex(plainText);
                const detail::OpenSslEvpCipherCtxPointer context(EVP_CIPHER_CTX_new());
                // OpenSSL may write up to one block more than the input length, so the buffer has
                // that much to spare.
                output.resize(input.size() + EVP_MAX_BLOCK_LENGTH);
                int updateLength = 0;
                int finalLength = 0;
                // The order matters: the context is checked before use, and padding is switched
                // off after the cipher is set but before data goes in. With padding on, the
                // 16-byte AES input would give 32 bytes and miss its 16-byte expected value.
                // Without it, the final call fails on input that is not a whole number of blocks.
                // An empty IV is passed as null, as for the triple DES test, whose ECB mode uses
                // none.
                if (context == nullptr ||
                    EVP_EncryptInit_ex(context.get(), cipher(), nullptr, keyBytes.data(),
                                       ivBytes.empty() ? nullptr : ivBytes.data()) != 1 ||
                    EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
                    EVP_EncryptUpdate(context.get(), output.data(), &updateLength, input.data(),
                                      static_cast<int>(input.size())) != 1 ||
                    EVP_EncryptFinal_ex(context.get(), output.data() + updateLength, &finalLength) != 1)
                {
                    return false;
                }
                output.resize(static_cast<std::size_t>(updateLength + finalLength));
                return true;
            },
            FromHex(expected)};
}

} // namespace

// Run stops at the first failure, so the order decides which name is reported: SHA-1 stands before
// HMAC, PBKDF2 and the PKCS#12 derivation, which are built on it, and a broken SHA-1 shows up as
// itself.
std::vector<FipsKnownAnswerTest> FipsSelfTest::StandardTests()
{
    std::vector<FipsKnownAnswerTest> tests;
    tests.push_back(DigestTest("SHA-1", EVP_sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"));
    tests.push_back(
        DigestTest("SHA-256", EVP_sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // RFC 2202, test case 1.
    tests.push_back({"HMAC-SHA-1",
                     [](Bytes& output) {
                         // Parentheses give twenty bytes of 0x0b; braces would give a list of two
                         // bytes, 20 and 0x0b.
                         const Bytes key(20, 0x0b);
                         const Bytes data = FromText("Hi There");
                         output.resize(EVP_MAX_MD_SIZE);
                         unsigned int length = 0;
                         if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                                  output.data(), &length) == nullptr)
                         {
                             return false;
                         }
                         output.resize(length);
                         return true;
                     },
                     FromHex("b617318655057264e28bc0b6fb378c8ef146be00")});
    // SP 800-38A, F.2.5 (CBC-AES256.Encrypt), first block.
    tests.push_back(CipherTest("AES-256-CBC", EVP_aes_256_cbc,
                               "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                               "000102030405060708090a0b0c0d0e0f", "6bc1bee22e409f96e93d7e117393172a",
                               "f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    // SP 800-67, the three-key example ("The qufck brown fox jump").
    tests.push_back(CipherTest("three-key triple DES", EVP_des_ede3,
                               "0123456789abcdef23456789abcdef01456789abcdef0123", "",
                               "54686520717566636b2062726f776e20666f78206a756d70",
                               "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900"));
    // RFC 6070, test case 2.
    tests.push_back({"PBKDF2",
                     [](Bytes& output) {
                         const std::string password = "password";
                         const Bytes salt = FromText("salt");
                         // The output size is an input here: it tells PBKDF2 how many bytes to
                         // derive, so it has to match the expected 20 and needs no shrinking
                         // afterwards.
                         output.resize(20);
                         return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                                  static_cast<int>(salt.size()), 2, EVP_sha1(),
                                                  static_cast<int>(output.size()), output.data()) == 1;
                     },
                     FromHex("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957")});
    // The PKCS#12 key derivation: password "smeg" as BMPString, one iteration, key material.
    tests.push_back({"PKCS#12 key derivation",
                     [](Bytes& output) {
                         // Each character takes two bytes, high byte first, and a two-byte
                         // terminator follows. The function wants the length in bytes with the
                         // terminator counted, so 4 characters make 10 bytes.
                         Bytes password = FromHex("0073006d006500670000");
                         Bytes salt = FromHex("0a58cf64530d823f");
                         // 24 bytes exceed one 20-byte SHA-1 result, so the derivation has to go
                         // on into a second block.
                         output.resize(24);
                         return PKCS12_key_gen_uni(password.data(), static_cast<int>(password.size()), salt.data(),
                                                   static_cast<int>(salt.size()), PKCS12_KEY_ID, 1,
                                                   static_cast<int>(output.size()), output.data(),
                                                   EVP_sha1()) == 1;
                     },
                     FromHex("8aaae6297b6cb04642ab5b077851284eb7128f1a2a7fbca3")});
    return tests;
}

// An empty list passes. An exception from a test is not caught here and reaches the caller.
bool FipsSelfTest::Run(const std::vector<FipsKnownAnswerTest>& tests)
{
    for (const FipsKnownAnswerTest& test : tests)
    {
        Bytes output;
        // A test without a function counts as failed and is not called; the output is compared
        // only after the computation has reported success.
        if (!test.compute || !test.compute(output) || output != test.expected)
        {
            FipsMode::QueueSelfTestFailure(test.name);
            return false;
        }
    }
    return true;
}

}} // namespace Torvex::Crypto
