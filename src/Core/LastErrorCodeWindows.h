#pragma once

#include <boost/system/error_code.hpp>

#include <windows.h>

namespace Torvex { namespace Core {

// The calling thread's last Windows error (GetLastError) as an error code of the system category.
inline boost::system::error_code LastErrorCode()
{
    return boost::system::error_code(static_cast<int>(::GetLastError()), boost::system::system_category());
}

}} // namespace Torvex::Core
