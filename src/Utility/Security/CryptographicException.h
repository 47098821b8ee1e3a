/*
 * Extends TracedException by type alone, so a handler can tell these failures from others.
 */
#pragma once

#include "Utility/TracedException.h"

namespace Torvex { namespace Utility {

struct CryptographicException : public TracedException
{
    explicit CryptographicException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Utility
