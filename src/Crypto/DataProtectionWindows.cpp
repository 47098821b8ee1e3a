/*
 * Implements the two DataProtection functions on the Windows data protection API. Each empties the
 * output, checks that the sizes fit the API's 32-bit lengths, wraps the buffers without copying
 * them and makes one system call. The system allocates the result, which an owner object holds
 * while it is copied to the caller. Failures are logged and returned as text through Refuse.
 */
#include "Crypto/DataProtection.h"

#include "Core/HandleWindows.h"
#include "Core/LastErrorCodeWindows.h"
#include "Logging/Logger.h"

#include <boost/system/error_code.hpp>

#include <windows.h>

#include <dpapi.h>

#include <limits>

namespace Torvex { namespace Crypto {

namespace {

// The largest length a DATA_BLOB can carry is 4294967295; ToBlob casts without checking, so this
// test must come first.
bool FitsDword(std::uint64_t size)
{
    return size <= std::numeric_limits<DWORD>::max();
}

// The call's own blob type takes a non-const pointer; the data is only read.
DATA_BLOB ToBlob(Core::ConstBufferDescriptor bytes)
{
    // The blob borrows the caller's memory, which must outlive the system call.
    return DATA_BLOB{static_cast<DWORD>(bytes.size), const_cast<BYTE*>(bytes.data)};
}

bool Refuse(const char* operation, const std::string& why, std::string& reason)
{
    reason = why;
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(Logging::LogLevel::Error))
    {
        logger.Log(Logging::LogLevel::Error, Logging::FormatNamespace("DataProtection"), std::string(operation) + ": " + why);
    }
    return false;
}

bool RefuseWithSystemError(const char* operation, const boost::system::error_code& error, std::string& reason)
{
    // The number follows the message, so error 5 ends in "(system:5)" whatever language the
    // message is in.
    return Refuse(operation, error.message() + " (system:" + std::to_string(error.value()) + ")", reason);
}

} // namespace

bool DataProtection::Unprotect(Core::ConstBufferDescriptor blob, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                               Core::WipedString& plain, std::string& reason)
{
    plain.Clear();
    const char* const operation = "unprotect";
    if (!FitsDword(blob.size) || (entropy != nullptr && !FitsDword(entropy->size)))
    {
        return Refuse(operation, "the protected data or its entropy is too large", reason);
    }
    DATA_BLOB input = ToBlob(blob);
    DATA_BLOB entropyBlob{};
    // Empty entropy is passed as null, just like absent entropy.
    const bool hasEntropy = entropy != nullptr && entropy->size != 0;
    if (hasEntropy)
    {
        entropyBlob = ToBlob(*entropy);
    }
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, hasEntropy ? &entropyBlob : nullptr, nullptr, nullptr,
                            static_cast<DWORD>(flags), &output))
    {
        // The last error is fetched before anything else runs, because logging could overwrite it.
        return RefuseWithSystemError(operation, Core::LastErrorCode(), reason);
    }
    // The plain bytes are overwritten before the system's copy is freed.
    const Core::SecretLocalMemoryWindows<BYTE> owner(output.pbData);
    // The length is given explicitly, since the data may contain zero bytes and has no terminator.
    plain = std::string(reinterpret_cast<const char*>(output.pbData), output.cbData);
    reason.clear();
    return true;
}

bool DataProtection::Protect(Core::ConstBufferDescriptor plain, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                             std::vector<std::uint8_t>& blob, std::string& reason)
{
    blob.clear();
    const char* const operation = "protect";
    if (!FitsDword(plain.size) || (entropy != nullptr && !FitsDword(entropy->size)))
    {
        return Refuse(operation, "the data or its entropy is too large", reason);
    }
    DATA_BLOB input = ToBlob(plain);
    DATA_BLOB entropyBlob{};
    const bool hasEntropy = entropy != nullptr && entropy->size != 0;
    if (hasEntropy)
    {
        entropyBlob = ToBlob(*entropy);
    }
    DATA_BLOB output{};
    if (!CryptProtectData(&input, nullptr, hasEntropy ? &entropyBlob : nullptr, nullptr, nullptr,
                          static_cast<DWORD>(flags), &output))
    {
        return RefuseWithSystemError(operation, Core::LastErrorCode(), reason);
    }
    // Takes ownership before the copy, so the system's buffer is released even if assign throws.
    const Core::LocalMemoryWindows<BYTE> owner(output.pbData);
    blob.assign(output.pbData, output.pbData + output.cbData);
    reason.clear();
    return true;
}

}} // namespace Torvex::Crypto
