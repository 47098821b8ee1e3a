#pragma once

#include <cstdint>

namespace Torvex { namespace Application {

// What the application's argument parsing tells the runner: with `stop` set the application's
// Run is not called and the process ends with `exitCode`.
struct ParseArgumentsResult
{
    bool stop = false;
    std::int32_t exitCode = 0;
};

}} // namespace Torvex::Application
