/*
 * Adds nothing to TracedException but a distinct type that a handler can catch.
 */
#pragma once

#include "Utility/TracedException.h"

namespace Torvex { namespace Utility {

struct FormatException : public TracedException
{
    explicit FormatException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Utility
