#pragma once

#include <exception>

namespace Torvex { namespace Logging {

// Tells the operator, once a process and on standard error, that the log cannot be written. The
// program goes on without its log: a failed log must not change or prevent its answer.
class LogUnavailableNotice
{
public:
    LogUnavailableNotice() = delete;

    // Writes "<program>: the log is unavailable (<reason>); going on without it" the first time.
    static void Report(const std::exception& failure);
};

}} // namespace Torvex::Logging
