/*
 * Ends the process after a failed assertion, giving one process-wide handler, which can be
 * replaced from any thread, the chance to report it first.
 */
#include "Core/AssertionFailed.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Torvex { namespace Core {

namespace {

std::atomic<AssertionHandler>& InstalledHandler()
{
    // Built on first use, so an assertion during another unit's static initialisation already
    // finds a handler.
    static std::atomic<AssertionHandler> handler{&DefaultAssertionHandler};
    return handler;
}

const char* OrEmpty(const char* text)
{
    return text == nullptr ? "" : text;
}

} // namespace

void AssertionFailed(const Core::ThrowLocation& location, const char* expression, const char* message)
{
    InstalledHandler().load()(location, expression, message);
    std::abort();
}

void SetAssertionHandler(AssertionHandler handler)
{
    InstalledHandler().store(handler == nullptr ? &DefaultAssertionHandler : handler);
}

AssertionHandler GetAssertionHandler()
{
    return InstalledHandler().load();
}

void DefaultAssertionHandler(const Core::ThrowLocation& location, const char* expression, const char*)
{
    std::fprintf(stderr, "Assertion failed: %s location %s:%ld (%s)\n", OrEmpty(expression), OrEmpty(location.file),
                 static_cast<long>(location.line), OrEmpty(location.function));
    // abort need not flush open streams, so the line is pushed out here.
    std::fflush(stderr);
}

}} // namespace Torvex::Core
