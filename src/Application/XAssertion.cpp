#include "Application/XAssertion.h"

#include <string>

namespace Torvex { namespace Utility {

XAssertion::XAssertion(const Core::ThrowLocation& location, const char* expression, const char* message)
    : TracedException(location)
{
    std::string text = "Assertion failed: ";
    if (expression != nullptr)
    {
        text += expression;
    }
    if (message != nullptr)
    {
        text += '\n';
        text += message;
    }
    *this << TagErrorMessage(std::move(text));
}

}} // namespace Torvex::Utility
