#pragma once

#include "Core/ThrowLocation.h"

namespace Torvex { namespace Crypto {

// Drains the thread's OpenSSL error queue into an OpenSslCryptographicException and throws it.
// The codes are the newest error, then the whole queue oldest first (at most 16 kept); every
// rendering, also beyond the 16th, is logged at Error. TagErrorCode is the newest error
// (0 with an empty queue). The queue is empty afterwards.
// When OpenSSL queued no error, the log names the failing function instead of an empty error text.
[[noreturn]] void ThrowOpenSslError(const Core::ThrowLocation& location);

// The same for a failure the caller can name for the operator ("not a PKCS#12 file"): the text
// travels as TagOperatorReason and is what the log says when OpenSSL queued no error.
[[noreturn]] void ThrowOpenSslError(const Core::ThrowLocation& location, const char* failure);

// Throws a CryptographicException whose TagErrorCode is the newest queued OpenSSL error. The
// queue is left as it is and nothing is logged.
[[noreturn]] void ThrowLastOpenSslError(const Core::ThrowLocation& location);

}} // namespace Torvex::Crypto
