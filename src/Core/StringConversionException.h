/*
 * Gives string conversion failures a type of their own to catch, location and trace included.
 */
#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Core {

struct StringConversionException : public TracedException
{
    explicit StringConversionException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Core
