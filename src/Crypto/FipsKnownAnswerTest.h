#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Torvex { namespace Crypto {

// One self-test: a computation through OpenSSL and its published result.
struct FipsKnownAnswerTest
{
    // Names the test in the failure's error data.
    std::string name;
    // Fills the output; false when OpenSSL failed (its reason stays queued).
    std::function<bool(std::vector<unsigned char>& output)> compute;
    std::vector<unsigned char> expected;
};

}} // namespace Torvex::Crypto
