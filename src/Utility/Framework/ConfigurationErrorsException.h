#pragma once

#include "Utility/TracedException.h"

namespace Torvex { namespace Utility {

struct ConfigurationErrorsException : public TracedException
{
    explicit ConfigurationErrorsException(const Core::ThrowLocation& location) : TracedException(location) {}

    // Wraps a lower-level failure, which the description renders indented after the outer infos.
    ConfigurationErrorsException(const Core::ThrowLocation& location, const std::exception_ptr& inner)
        : TracedException(location, inner)
    {
    }
};

}} // namespace Torvex::Utility
