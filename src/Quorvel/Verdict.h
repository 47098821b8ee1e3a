#pragma once

namespace Torvex { namespace Quorvel {

// The answer about a file, which is also the exit code.
enum class Verdict
{
    Compliant = 0,
    NotCompliant = 1,
    NotValidated = 2,
};

}} // namespace Torvex::Quorvel
