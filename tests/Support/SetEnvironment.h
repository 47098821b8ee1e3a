#pragma once

#include <boost/optional.hpp>

#include <string>

namespace Torvex { namespace Test {

// Sets the process's environment variable `name` to `value`, or removes it when there is none.
void SetEnvironment(const std::string& name, const boost::optional<std::string>& value);

}} // namespace Torvex::Test
