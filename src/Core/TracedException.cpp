/*
 * Attaches the throw location and the stack trace to the exception being built; the second
 * constructor delegates to the first, then adds the nested exception.
 */
#include "Core/TracedException.h"

#include "Core/StackTraceGenerator.h"


namespace Torvex { namespace Core {

TracedException::TracedException(const Core::ThrowLocation& location)
{
    SetLocation(location);
    *this << TagErrorStackTrace(StackTraceGenerator::Instance().Generate());
}

TracedException::TracedException(const Core::ThrowLocation& location, const std::exception_ptr& inner)
    : TracedException(location)
{
    *this << TagNestedException(inner);
}

}} // namespace Torvex::Core
