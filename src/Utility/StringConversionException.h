/*
 * Gives a TracedException its own type, so that a handler can catch it separately.
 */
#pragma once

#include "Utility/TracedException.h"

namespace Torvex { namespace Utility {

struct StringConversionException : public TracedException
{
    explicit StringConversionException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Utility
