/*
 * Seals and opens byte buffers with AES-256-GCM through OpenSSL, under a key loaded from a file
 * once a call has passed its argument checks. Both directions empty the caller's output first,
 * check flag and sizes, load the key, then run the cipher in a fixed order: set-up, entropy, text,
 * final step. The tag goes in before the final step when opening and comes out after it when
 * sealing. A failure at any stage ends in Refuse, and results reach the caller only after success.
 * The static DataProtection functions build a short-lived DataProtectionPosix for one call.
 */
#include "Crypto/DataProtectionPosix.h"

#include "Logging/Logger.h"
#include "Crypto/DataProtection.h"
#include "Crypto/DataProtectionMachineKeyPosix.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace Torvex { namespace Crypto {

namespace {

// Exactly four bytes without a terminating zero, so it is compared and copied by MagicSize and
// never as a C string.
const char Magic[DataProtectionPosix::MagicSize] = {'T', 'V', 'D', 'P'};

using CipherContext = detail::OpenSslEvpCipherCtxPointer;

// Null and empty entropy count as the same, so a blob sealed with one opens with the other.
bool HasEntropy(const Core::ConstBufferDescriptor* entropy)
{
    return entropy != nullptr && entropy->size != 0;
}

// OpenSSL takes lengths as int. Sizes are compared here in 64 bits before they are cast down,
// since a larger value would not survive the cast.
bool FitsInt(std::uint64_t size)
{
    return size <= static_cast<std::uint64_t>(INT_MAX);
}

} // namespace

DataProtectionPosix::DataProtectionPosix(boost::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

boost::filesystem::path DataProtectionPosix::GetMachineKeyFile()
{
    const char* file = std::getenv("TORVEX_MACHINE_KEY");
    // A variable that is set but empty falls back to the default path as well.
    return (file != nullptr && *file != '\0') ? boost::filesystem::path(file)
                                              : boost::filesystem::path("/etc/torvex/machine.key");
}

bool DataProtectionPosix::Refuse(const char* operation, const std::string& why, std::string& reason) const
{
    // Drops what a failed OpenSSL call left in this thread's error queue, so that later code does
    // not take it for its own error.
    ERR_clear_error();
    reason = why;
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(Logging::LogLevel::Error))
    {
        logger.Log(Logging::LogLevel::Error, Logging::FormatNamespace("DataProtection"), std::string(operation) + ": " + why);
    }
    // The result is always false, which lets callers refuse and return in one statement.
    return false;
}

bool DataProtectionPosix::Unprotect(Core::ConstBufferDescriptor blob, const Core::ConstBufferDescriptor* entropy,
                                    unsigned long flags, Core::WipedString& plain, std::string& reason) const
{
    const char* const operation = "Unable to unprotect data";
    plain.Clear();
    // Only this bit is looked at; other flags have no effect here.
    if ((flags & DataProtection::FlagLocalMachine) == 0)
    {
        return Refuse(operation, "only machine-bound protection is available (the local machine flag is missing)",
                      reason);
    }
    // The header is 4 + 1 + 12 + 16 = 33 bytes. A blob of exactly 33 passes and stands for empty
    // data; the reads of magic, version, nonce and tag below rely on this check.
    if (blob.size < HeaderSize)
    {
        return Refuse(operation, "the protected data is too short (" + std::to_string(blob.size) +
                                     " bytes) to be a protected blob",
                      reason);
    }
    if (std::memcmp(blob.data, Magic, MagicSize) != 0)
    {
        return Refuse(operation, "the protected data does not start with \"TVDP\"", reason);
    }
    if (blob.data[MagicSize] != Version)
    {
        return Refuse(operation, "the protected data has version " + std::to_string(blob.data[MagicSize]) +
                                     "; only version 1 is known",
                      reason);
    }
    if (!FitsInt(blob.size) || (HasEntropy(entropy) && !FitsInt(entropy->size)))
    {
        return Refuse(operation, "the protected data or its entropy is too large", reason);
    }

    DataProtectionMachineKeyPosix key;
    std::string keyProblem;
    if (!key.Load(keyFile_, keyProblem))
    {
        return Refuse(operation, keyProblem, reason);
    }

    // The nonce starts at offset 5, the tag at 17 and the ciphertext at 33, the same layout that
    // Protect writes.
    const std::uint8_t* nonce = blob.data + MagicSize + 1;
    const std::uint8_t* tag = nonce + NonceSize;
    const std::uint8_t* cipherText = tag + TagSize;
    const auto cipherSize = static_cast<std::size_t>(blob.size - HeaderSize);

    CipherContext context(EVP_CIPHER_CTX_new());
    std::string output(cipherSize, '\0');
    int length = 0;
    // The cipher is chosen first, then the nonce length, and only then are key and nonce given,
    // because the length must be known before the nonce is read. The chain stops at the first
    // failure, a null context included.
    bool opened = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceSize), nullptr) == 1 &&
                  EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.Data(), nonce) == 1;
    if (opened && HasEntropy(entropy))
    {
        // A null output pointer makes OpenSSL take the bytes as additional authenticated data.
        // They must go in before any ciphertext.
        opened = EVP_DecryptUpdate(context.get(), nullptr, &length, entropy->data, static_cast<int>(entropy->size)) == 1;
    }
    if (opened && cipherSize != 0)
    {
        opened = EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(&output[0]), &length, cipherText,
                                   static_cast<int>(cipherSize)) == 1;
    }
    // The tag is only read by OpenSSL, which declares the pointer non-const.
    std::uint8_t tagCopy[TagSize];
    std::memcpy(tagCopy, tag, TagSize);
    if (opened)
    {
        // The expected tag has to be set before the final call, which does the comparison.
        opened = EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagSize), tagCopy) == 1;
    }
    int finalLength = 0;
    if (opened)
    {
        unsigned char finalBlock[EVP_MAX_BLOCK_LENGTH];
        // GCM leaves no partial block, so the final step yields no bytes; its return value is the
        // verdict on key, entropy and data together.
        opened = EVP_DecryptFinal_ex(context.get(), finalBlock, &finalLength) == 1 && finalLength == 0;
    }
    if (!opened)
    {
        // GCM decrypts before the tag is checked, so the buffer may already hold plain bytes that
        // must not stay in memory.
        OPENSSL_cleanse(&output[0], output.size());
        return Refuse(operation,
                      "the protected data does not match this machine's key and the entropy given "
                      "(another machine key, other entropy or damaged data)",
                      reason);
    }
    plain = std::move(output);
    reason.clear();
    return true;
}

bool DataProtectionPosix::Protect(Core::ConstBufferDescriptor plain, const Core::ConstBufferDescriptor* entropy,
                                  unsigned long flags, std::vector<std::uint8_t>& blob, std::string& reason) const
{
    const char* const operation = "Unable to protect data";
    blob.clear();
    if ((flags & DataProtection::FlagLocalMachine) == 0)
    {
        return Refuse(operation, "only machine-bound protection is available (the local machine flag is missing)",
                      reason);
    }
    // The header is counted in because Unprotect applies its limit to the whole blob: 2147483614
    // bytes plus 33 is exactly INT_MAX and passes, one more is refused.
    if (!FitsInt(plain.size + HeaderSize) || (HasEntropy(entropy) && !FitsInt(entropy->size)))
    {
        return Refuse(operation, "the data or its entropy is too large", reason);
    }

    DataProtectionMachineKeyPosix key;
    std::string keyProblem;
    if (!key.Load(keyFile_, keyProblem))
    {
        return Refuse(operation, keyProblem, reason);
    }

    // Sized once for header and ciphertext, which is as long as the plain data. The pointers below
    // point into this vector, so it must not be resized while they are in use.
    std::vector<std::uint8_t> output(HeaderSize + static_cast<std::size_t>(plain.size));
    std::memcpy(output.data(), Magic, MagicSize);
    output[MagicSize] = Version;
    std::uint8_t* nonce = output.data() + MagicSize + 1;
    std::uint8_t* tag = nonce + NonceSize;
    std::uint8_t* cipherText = tag + TagSize;
    // Each call needs a fresh nonce, since repeating one under the same key breaks GCM. Protecting
    // the same data twice therefore gives different blobs.
    if (RAND_bytes(nonce, static_cast<int>(NonceSize)) != 1)
    {
        return Refuse(operation, "no random bytes for the nonce", reason);
    }

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    bool sealed = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceSize), nullptr) == 1 &&
                  EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.Data(), nonce) == 1;
    if (sealed && HasEntropy(entropy))
    {
        // Same order as in Unprotect: entropy first, with no output, then the text.
        sealed = EVP_EncryptUpdate(context.get(), nullptr, &length, entropy->data, static_cast<int>(entropy->size)) == 1;
    }
    if (sealed && plain.size != 0)
    {
        sealed = EVP_EncryptUpdate(context.get(), cipherText, &length, plain.data, static_cast<int>(plain.size)) == 1;
    }
    int finalLength = 0;
    if (sealed)
    {
        unsigned char finalBlock[EVP_MAX_BLOCK_LENGTH];
        sealed = EVP_EncryptFinal_ex(context.get(), finalBlock, &finalLength) == 1 && finalLength == 0;
    }
    if (sealed)
    {
        // The tag exists only after the final step; it fills the gap left for it between nonce and
        // ciphertext.
        sealed = EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagSize), tag) == 1;
    }
    if (!sealed)
    {
        return Refuse(operation, "the cipher failed", reason);
    }
    // Handed over only when complete, so a refused call leaves the caller's blob empty.
    blob.swap(output);
    reason.clear();
    return true;
}

bool DataProtection::Unprotect(Core::ConstBufferDescriptor blob, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                               Core::WipedString& plain, std::string& reason)
{
    // The path is looked up on every call, so a changed TORVEX_MACHINE_KEY applies from the next
    // one.
    return DataProtectionPosix(DataProtectionPosix::GetMachineKeyFile()).Unprotect(blob, entropy, flags, plain, reason);
}

bool DataProtection::Protect(Core::ConstBufferDescriptor plain, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                             std::vector<std::uint8_t>& blob, std::string& reason)
{
    return DataProtectionPosix(DataProtectionPosix::GetMachineKeyFile()).Protect(plain, entropy, flags, blob, reason);
}

}} // namespace Torvex::Crypto
