#include "Core/StandardInputBytes.h"

#include <windows.h>

namespace Torvex { namespace Core {

IByteSource::Result StandardInputBytes::Next(char& byte, boost::system::error_code& error)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD count = 0;
    if (!ReadFile(input, &byte, 1, &count, nullptr))
    {
        const DWORD failure = GetLastError();
        // The writer closing its end of a pipe is the end of the input.
        if (failure == ERROR_BROKEN_PIPE)
        {
            return Result::End;
        }
        error = boost::system::error_code(static_cast<int>(failure), boost::system::system_category());
        return Result::Failed;
    }
    return count == 0 ? Result::End : Result::Byte;
}

}} // namespace Torvex::Core
