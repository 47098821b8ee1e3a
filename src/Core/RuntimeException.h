/*
 * Adds a distinct type to catch, built on TracedException with its throw location.
 */
#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Core {

struct RuntimeException : public TracedException
{
    explicit RuntimeException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Core
