/*
 * Reports a failed assertion through a replaceable handler and then ends the process. The handler
 * sits in one atomic pointer, so threads may set and read it at the same time.
 */
#include "Utility/AssertionFailed.h"

#include <atomic>
#include <cstdlib>
#include <iostream>

namespace Torvex { namespace Utility {

namespace {

// A function-local static is built on first use, so an assertion during static initialisation
// still finds the default handler.
std::atomic<AssertionHandler>& InstalledHandler()
{
    static std::atomic<AssertionHandler> handler{&DefaultAssertionHandler};
    return handler;
}

// Streaming a null char pointer is undefined behaviour, hence the empty text.
const char* OrEmpty(const char* text)
{
    return text == nullptr ? "" : text;
}

} // namespace

void AssertionFailed(const Core::ThrowLocation& location, const char* expression, const char* message)
{
    InstalledHandler().load()(location, expression, message);
    // Reached whenever the handler returns, so returning does not resume the program.
    std::abort();
}

void SetAssertionHandler(AssertionHandler handler)
{
    // Null restores the default, so AssertionFailed can call the loaded pointer untested.
    InstalledHandler().store(handler == nullptr ? &DefaultAssertionHandler : handler);
}

AssertionHandler GetAssertionHandler()
{
    return InstalledHandler().load();
}

void DefaultAssertionHandler(const Core::ThrowLocation& location, const char* expression, const char*)
{
    std::cerr << "Assertion failed: " << OrEmpty(expression) << " location " << OrEmpty(location.file) << ':'
              << location.line << " (" << OrEmpty(location.function) << ")" << std::endl;
}

}} // namespace Torvex::Utility
