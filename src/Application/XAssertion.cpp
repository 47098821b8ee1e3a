/*
 * Joins the prefix, the expression and the message into one text and attaches it to the exception;
 * a null part is left out, a null message together with its line feed.
 */
#include "Application/XAssertion.h"

#include <string>

namespace Torvex { namespace Application {

XAssertion::XAssertion(const Core::ThrowLocation& location, const char* expression, const char* message)
    : Core::TracedException(location)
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
    *this << Core::TagErrorMessage(std::move(text));
}

}} // namespace Torvex::Application
