#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Application {

// The record of a failed assertion: location, stack trace and the text "Assertion failed: "
// with the expression and, when given, a line feed and the message. It is logged, not thrown.
class XAssertion : public Core::TracedException
{
public:
    XAssertion(const Core::ThrowLocation& location, const char* expression, const char* message);
    XAssertion(const XAssertion&) = default;
    ~XAssertion() noexcept override = default;
};

}} // namespace Torvex::Application
