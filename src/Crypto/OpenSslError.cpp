/*
 * Turns the calling thread's OpenSSL error queue into C++ exceptions. ThrowOpenSslError consumes
 * the queue, keeping codes and texts in the exception and logging the rendering, while
 * ThrowLastOpenSslError only looks at the newest entry. Both tag the exception with that newest
 * code.
 */
#include "Crypto/OpenSslError.h"

#include "Core/ErrorInfo.h"
#include "Logging/Logger.h"
#include "Crypto/ErrorCategoryOpenssl.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Crypto/OpenSslManager.h"

#include <openssl/err.h>

#include <array>
#include <cstdint>
#include <string>

namespace Torvex { namespace Crypto {

namespace {

const OpenSslManager& openSslManager = OpenSslManager::Instance();

// A code of an operating system error has bit 31 set and becomes a negative int; casting the value
// back to std::uint32_t restores it.
Core::TagErrorCode MakeErrorCode(unsigned long code)
{
    return Core::TagErrorCode(boost::system::error_code(static_cast<int>(static_cast<std::uint32_t>(code)),
                                                        ErrorCategoryOpenssl::Instance()));
}

} // namespace

void ThrowOpenSslError(const Core::ThrowLocation& location)
{
    ThrowOpenSslError(location, nullptr);
}

void ThrowOpenSslError(const Core::ThrowLocation& location, const char* failure)
{
    OpenSslCryptographicException error(location);
    const char* data = nullptr;
    int flags = 0;
    // Peeking removes nothing, so the newest error is met again when the loop drains the queue:
    // with A queued before B, the codes become B, A, B. The data pointer belongs to the queue and
    // has to be copied before the entry is reused.
    unsigned long code = ERR_peek_last_error_all(nullptr, nullptr, nullptr, &data, &flags);
    error << MakeErrorCode(code);

    std::string text;
    try
    {
        if (failure != nullptr)
        {
            error << Core::TagOperatorReason(failure);
        }
        // Remembered now because code is always 0 once the loop ends. With an empty queue the body
        // still runs once and stores a single 0 code.
        const bool queueEmpty = code == 0;
        // The newest error first, then the whole queue oldest first; this also empties the queue.
        do
        {
            // Past the limit codes are no longer stored, but the loop goes on so that the rest is
            // rendered and removed.
            if (error.errorCodeCount < OpenSslCryptographicException::maximumErrorCodes)
            {
                error.errorCodes[error.errorCodeCount] = static_cast<std::uint32_t>(code);
                // The flag marks the data as printable text; without it there is nothing to keep.
                if (data != nullptr && (flags & ERR_TXT_STRING) != 0)
                {
                    error.errorData[error.errorCodeCount] = data;
                }
                ++error.errorCodeCount;
            }
            if (!queueEmpty)
            {
                std::array<char, 512> buffer{};
                ERR_error_string_n(code, buffer.data(), buffer.size());
                text += buffer.data();
            }
            data = nullptr;
            flags = 0;
            code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
        } while (code != 0);
        if (queueEmpty)
        {
            // An empty queue renders as "error:00000000:lib(0)::reason(0)", which tells nothing.
            text = failure != nullptr ? std::string(failure) : std::string("OpenSSL call failed");
            text += " (OpenSSL queued no error; in ";
            // Appending a null pointer to a std::string is undefined, so a missing function name
            // needs its own text.
            text += location.function != nullptr ? location.function : "an unknown function";
            text += ")";
        }

        Logging::Logger& logger = Logging::Logger::Instance();
        if (logger.IsEnabled(Logging::LogLevel::Error))
        {
            logger.Log(Logging::LogLevel::Error, text);
        }
    }
    catch (...)
    {
        // Out of memory while rendering or logging: throw what was collected so far.
    }
    throw error;
}

void ThrowLastOpenSslError(const Core::ThrowLocation& location)
{
    CryptographicException error(location);
    // An empty queue gives code 0 here, and the exception is thrown all the same.
    error << MakeErrorCode(ERR_peek_last_error());
    // Build the cached description now, while it can still show the code.
    static_cast<void>(error.what());
    throw error;
}

}} // namespace Torvex::Crypto
