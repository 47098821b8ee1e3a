#pragma once

#include <windows.h>

namespace Torvex { namespace Core {

// The kind of a handle that is not a file on a disk (GetFileType), in words for a reason: "a
// character device", "a pipe", "not a file on a disk".
const char* DescribeFileType(DWORD type);

}} // namespace Torvex::Core
