// Prints two traces for a check with addr2line on the build machine: the first frame of the
// "capture" trace lies in CaptureForAddr2line, and the first of the "context" trace in
// ContextForAddr2line, whose context record is walked.
#include "Core/StackTraceGenerator.h"
#include "Core/StackTraceGeneratorWindows.h"

#include <cstdio>
#include <string>

#include <windows.h>

using namespace Torvex::Core;

namespace {

volatile int sideEffect = 0;

__attribute__((noinline)) std::string CaptureForAddr2line()
{
    std::string text = StackTraceGenerator::Instance().Generate()->ToString();
    sideEffect = sideEffect + 1;
    return text;
}

__attribute__((noinline)) std::string ContextForAddr2line()
{
    CONTEXT context{};
    RtlCaptureContext(&context);
    auto& generator = dynamic_cast<StackTraceGeneratorWindows&>(StackTraceGenerator::Instance());
    std::string text = generator.GenerateFromContext(&context)->ToString();
    sideEffect = sideEffect + 1;
    return text;
}

} // namespace

int main()
{
    const std::string capture = CaptureForAddr2line();
    const std::string context = ContextForAddr2line();
    std::printf("capture\n%scontext\n%s", capture.c_str(), context.c_str());
    return 0;
}
