#pragma once

#include "Core/TracedException.h"

namespace Torvex { namespace Core {

// Files and folders: carries the error code and the path.
struct FilesystemException : public TracedException
{
    explicit FilesystemException(const Core::ThrowLocation& location) : TracedException(location) {}
};

}} // namespace Torvex::Core
