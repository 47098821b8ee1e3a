/*
 * A separate type to catch; the TracedException constructor records location and stack trace.
 */
#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Crypto {

struct CryptographicException : public Core::TracedException
{
    explicit CryptographicException(const Core::ThrowLocation& location) : Core::TracedException(location) {}
};

}} // namespace Torvex::Crypto
