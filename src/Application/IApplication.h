#pragma once

#include "Application/ParseArgumentsResult.h"

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Application {

// A program run by ApplicationRunner: it parses the arguments the runner leaves to it, then runs.
class IApplication : private boost::noncopyable
{
public:
    virtual ~IApplication() = default;

    // The application's name, passed to the startup and shutdown actions.
    virtual std::string GetName() const = 0;
    // The command-line arguments without the program path and without the runner's own options.
    virtual ParseArgumentsResult ParseArguments(const std::vector<std::wstring>& arguments) = 0;
    // The process exit code.
    virtual std::int32_t Run() = 0;
};

}} // namespace Torvex::Application
