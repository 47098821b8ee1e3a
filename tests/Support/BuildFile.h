#pragma once

#include <string>

namespace Torvex { namespace Test {

// A file of this build (a helper program or module), named relative to the build folder. The
// folder comes from the test's environment (QUORVEL_BINARY_DIR, which CTest sets), so that no
// compiled-in path ties a test's compiler cache entries to one checkout; "." when it is unset.
std::string BuildFile(const std::string& name);

}} // namespace Torvex::Test
