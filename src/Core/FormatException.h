/*
 * Adds no data to TracedException; its separate type lets handlers catch it selectively.
 */
#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Core {

struct FormatException : public TracedException
{
    explicit FormatException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Core
