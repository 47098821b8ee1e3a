#pragma once

#include "Utility/TracedException.h"

namespace Torvex { namespace Utility {

// Files and folders: carries the error code and the path.
struct FilesystemException : public TracedException
{
    explicit FilesystemException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Utility
