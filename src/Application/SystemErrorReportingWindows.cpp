#include "Application/SystemErrorReporting.h"

#include <cstdlib>
#include <initializer_list>

#include <windows.h>

namespace Torvex { namespace Application {

namespace {

using SetAbortBehaviorFunction = unsigned int(__cdecl*)(unsigned int, unsigned int);

// _set_abort_behavior of the C run-time in the process: the universal run-time has it, the
// system's msvcrt.dll that MinGW programs use may not, so it is looked up.
SetAbortBehaviorFunction FindSetAbortBehavior()
{
    for (const wchar_t* name : {L"ucrtbase.dll", L"msvcrt.dll"})
    {
        if (const HMODULE runtime = GetModuleHandleW(name))
        {
            if (const FARPROC function = GetProcAddress(runtime, "_set_abort_behavior"))
            {
                return reinterpret_cast<SetAbortBehaviorFunction>(reinterpret_cast<void*>(function));
            }
        }
    }
    return nullptr;
}

} // namespace

void QuietSystemErrorReports()
{
    if (const SetAbortBehaviorFunction setAbortBehavior = FindSetAbortBehavior())
    {
        setAbortBehavior(0, _WRITE_ABORT_MSG);
    }
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}} // namespace Torvex::Application
