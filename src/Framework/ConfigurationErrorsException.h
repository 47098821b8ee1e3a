#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Framework {

struct ConfigurationErrorsException : public Core::TracedException
{
    explicit ConfigurationErrorsException(const Core::ThrowLocation& location) : Core::TracedException(location) {}

    // Wraps a lower-level failure, which the description renders indented after the outer infos.
    ConfigurationErrorsException(const Core::ThrowLocation& location, const std::exception_ptr& inner)
        : Core::TracedException(location, inner)
    {
    }
};

}} // namespace Torvex::Framework
