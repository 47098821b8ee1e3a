#include "Support/SetEnvironment.h"

#include <cstdlib>

namespace Torvex { namespace Test {

// The C run-time's copy of the environment, which getenv reads; an empty value removes the variable.
void SetEnvironment(const std::string& name, const boost::optional<std::string>& value)
{
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}

}} // namespace Torvex::Test
