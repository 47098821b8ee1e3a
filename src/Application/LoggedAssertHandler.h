#pragma once

#include "Core/ThrowLocation.h"

namespace Torvex { namespace Application {

// The assertion handler of a running application: logs the failure at Error with its stack
// trace (as an XAssertion), then ends the process with abort().
[[noreturn]] void LoggedAssertHandler(const Core::ThrowLocation& location, const char* expression,
                                      const char* message);

}} // namespace Torvex::Application
