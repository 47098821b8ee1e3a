#pragma once

#include "Utility/Framework/ConfigurationErrorsException.h"

namespace Torvex { namespace Vorn {

// The stored certificate password is not in protected form. A configuration error of its own
// kind, so that callers can tell a refused setting from a configuration that cannot be read.
struct PlainTextPasswordException : public Utility::ConfigurationErrorsException
{
    explicit PlainTextPasswordException(const Core::ThrowLocation& location)
        : Utility::ConfigurationErrorsException(location)
    {
    }
};

}} // namespace Torvex::Vorn
