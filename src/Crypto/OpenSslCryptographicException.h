#pragma once

#include "Crypto/CryptographicException.h"

#include <array>
#include <cstdint>
#include <string>

namespace Torvex { namespace Crypto {

// A failed OpenSSL call with the thread's queued error codes, collected by ThrowOpenSslError:
// the newest code first, then the whole queue oldest first, at most 16 codes.
struct OpenSslCryptographicException : public CryptographicException
{
    static constexpr std::uint64_t maximumErrorCodes = 16;

    explicit OpenSslCryptographicException(const Core::ThrowLocation& location) : CryptographicException(location) {}

    // Number of valid entries in errorCodes; entries from there on carry no meaning.
    std::uint64_t errorCodeCount = 0;
    // OpenSSL packed error codes (OpenSSL 3 packing; read them with ERR_GET_LIB / ERR_GET_REASON).
    std::array<std::uint32_t, maximumErrorCodes> errorCodes{};
    // The text OpenSSL attached to each code, where it attached one (such as the name of an
    // algorithm that is not known), else empty; same order as errorCodes.
    std::array<std::string, maximumErrorCodes> errorData{};
};

}} // namespace Torvex::Crypto
