/*
 * Closes the kernel handle at destruction unless Release has handed it on.
 */
#include "Utility/HandleWindows.h"

#include <windows.h>

namespace Torvex { namespace Utility {

HandleWindows::~HandleWindows()
{
    if (IsOpen())
    {
        ::CloseHandle(handle_);
    }
}

bool HandleWindows::IsOpen() const
{
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

void* HandleWindows::Release()
{
    void* const handle = handle_;
    // Null makes IsOpen false, so the destructor leaves the handle to the caller.
    handle_ = nullptr;
    return handle;
}

}} // namespace Torvex::Utility
