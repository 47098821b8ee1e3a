/*
 * Wipes the owned block, if asked, before freeing it.
 */
#include "Utility/LocalMemoryWindows.h"

#include <windows.h>

namespace Torvex { namespace Utility {

LocalMemoryWindows::~LocalMemoryWindows()
{
    if (memory_ == nullptr)
    {
        return;
    }
    if (wipeSize_ != 0)
    {
        // Unlike a plain memset before a free, this call is not optimised away.
        SecureZeroMemory(memory_, wipeSize_);
    }
    LocalFree(memory_);
}

}} // namespace Torvex::Utility
