#pragma once

#include "Core/BaseException.h"
#include "Core/ErrorInfo.h"

#include <exception>

namespace Torvex { namespace Core {

// An exception that records its throw site and the thread's stack trace at construction.
struct TracedException : public virtual Core::BaseException
{
    explicit TracedException(const Core::ThrowLocation& location);
    TracedException(const Core::ThrowLocation& location, const std::exception_ptr& inner);
    TracedException(const TracedException&) = default;
    ~TracedException() noexcept override = default;
};

}} // namespace Torvex::Core
