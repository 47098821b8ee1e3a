#pragma once

#include "Framework/ConfigurationErrorsException.h"

namespace Torvex { namespace Vorn {

// The stored certificate password is not in protected form. A configuration error of its own
// kind, so that callers can tell a refused setting from a configuration that cannot be read.
struct PlainTextPasswordException : public Framework::ConfigurationErrorsException
{
    explicit PlainTextPasswordException(const Core::ThrowLocation& location)
        : Framework::ConfigurationErrorsException(location)
    {
    }
};

}} // namespace Torvex::Vorn
