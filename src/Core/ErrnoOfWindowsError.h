#pragma once

namespace Torvex { namespace Core { namespace Platform {

// The errno value that stands for a Windows system error code (GetLastError) where an interface
// reports failures the C library's way: EEXIST, ENOENT, EACCES (also for sharing and lock
// violations), ENOSPC, else EIO.
int ErrnoOfWindowsError(unsigned long error);

}}} // namespace Torvex::Core::Platform
