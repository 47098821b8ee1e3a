/*
 * Unlinks the held path on destruction and ignores whether that succeeded.
 */
#include "Core/TemporaryFilePosix.h"

#include <unistd.h>

namespace Torvex { namespace Core {

TemporaryFilePosix::~TemporaryFilePosix()
{
    if (!path_.empty())
    {
        ::unlink(path_.c_str());
    }
}

}} // namespace Torvex::Core
