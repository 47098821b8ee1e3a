/*
 * Unlinks the file on destruction; an empty path means nothing to remove.
 */
#include "Utility/TemporaryFilePosix.h"

#include <unistd.h>

namespace Torvex { namespace Utility {

TemporaryFilePosix::~TemporaryFilePosix()
{
    if (!path_.empty())
    {
        ::unlink(path_.c_str());
    }
}

}} // namespace Torvex::Utility
