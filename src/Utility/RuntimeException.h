/*
 * Carries the same data as TracedException under its own type, for separate catch clauses.
 */
#pragma once

#include "Utility/TracedException.h"

namespace Torvex { namespace Utility {

struct RuntimeException : public TracedException
{
    explicit RuntimeException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Utility
