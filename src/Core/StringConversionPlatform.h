#pragma once

namespace Torvex { namespace Core { namespace Platform {

// The platform's conversion calls, with the contract of the Windows ones: a length of -1 means
// a NUL-terminated source whose terminator is converted too; a capacity of 0 asks for the needed
// size; a too-small buffer returns 0. Invalid input is replaced, not rejected. On failure the
// result is 0 and `error` holds the system's error code (errno on Linux, GetLastError on Windows).
int MultiByteToWide(unsigned int codePage, const char* source, int sourceLength, wchar_t* target,
                    int capacity, int& error);
int WideToMultiByte(unsigned int codePage, const wchar_t* source, int sourceLength, char* target,
                    int capacity, int& error);

}}} // namespace Torvex::Core::Platform
