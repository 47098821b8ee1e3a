// The runner's child program on Windows: the C run-time's invalid-parameter reports, which only
// the Windows run-time makes.

#include "Application/RunnerChildProgram.h"

#include <cstdlib>
#include <iostream>

namespace {

char* volatile nullBuffer = nullptr;

CHILD_FAULT int PassInvalidParameter()
{
    // A null buffer: the C run-time reports an invalid parameter instead of writing.
    return _itoa_s(42, nullBuffer, 0, 10);
}

// What a debug C run-time passes with its report; the release one passes nulls.
CHILD_FAULT void ReportInvalidParameter()
{
    const _invalid_parameter_handler handler = _get_invalid_parameter_handler();
    if (handler != nullptr)
    {
        handler(L"buffer != NULL", L"_itoa_s", L"xtoa.c", 42, 0);
    }
    std::cout << "no invalid-parameter handler" << std::endl;
}

} // namespace

namespace RunnerChild {

void AddPlatformModes(Modes& modes)
{
    modes.insert({
        {"invalid-parameter", [] { return PassInvalidParameter(); }},
        {"invalid-parameter-report", [] { ReportInvalidParameter(); return 0; }},
    });
}

} // namespace RunnerChild

int wmain(int argc, wchar_t** argv)
{
    return RunnerChild::Run(argc, argv);
}
