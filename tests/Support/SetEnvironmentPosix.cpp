/*
 * Uses setenv and unsetenv, so an empty string leaves the variable set but empty, and only a
 * missing value removes it.
 */
#include "Support/SetEnvironment.h"

#include <cstdlib>

namespace Torvex { namespace Test {

void SetEnvironment(const std::string& name, const boost::optional<std::string>& value)
{
    if (value)
    {
        setenv(name.c_str(), value->c_str(), 1);
    }
    else
    {
        unsetenv(name.c_str());
    }
}

}} // namespace Torvex::Test
