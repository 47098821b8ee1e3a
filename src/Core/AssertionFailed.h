#pragma once

#include "Core/ThrowLocation.h"

namespace Torvex { namespace Core {

// Reports a failed assertion: the location, the asserted expression and an optional message
// (may be null).
using AssertionHandler = void (*)(const Core::ThrowLocation& location, const char* expression, const char* message);

// Calls the installed handler, then ends the process with abort() if the handler returns.
[[noreturn]] void AssertionFailed(const Core::ThrowLocation& location, const char* expression, const char* message);

// Installs `handler` for the whole process; null installs DefaultAssertionHandler, which is
// also the handler until the first call.
void SetAssertionHandler(AssertionHandler handler);

// The handler in place now.
AssertionHandler GetAssertionHandler();

// One line on standard error: expression, file, line and function. The message is not written.
void DefaultAssertionHandler(const Core::ThrowLocation& location, const char* expression, const char* message);

}} // namespace Torvex::Core

// Checks a condition that must hold; a failure goes to the installed assertion handler.
#define TORVEX_ASSERT(expression)                                                                  \
    ((expression) ? static_cast<void>(0)                                                           \
                  : ::Torvex::Core::AssertionFailed(TORVEX_THROW_LOCATION, #expression, nullptr))
