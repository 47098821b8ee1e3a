#pragma once

#include <boost/current_function.hpp>

namespace Torvex { namespace Core {

// Where an exception was thrown. The strings come from compiler macros, so they are static.
struct ThrowLocation
{
    const char* function;
    const char* file;
    int line;
};

}} // namespace Torvex::Core

// The location of the enclosing throw site: throw FilesystemException(TORVEX_THROW_LOCATION) << ...;
#define TORVEX_THROW_LOCATION (::Torvex::Core::ThrowLocation{BOOST_CURRENT_FUNCTION, __FILE__, __LINE__})
