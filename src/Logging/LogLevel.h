#pragma once

namespace Torvex { namespace Logging {

// Smaller values are more severe. A level is enabled when it is not greater than the maximum level.
enum class LogLevel : int
{
    Fatal = 1,
    Error = 2,
    Info = 3,
    Debug = 4,
};

}} // namespace Torvex::Logging
