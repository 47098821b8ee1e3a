/*
 * Checks the Windows stack traces by comparing frames with the address range of the running test
 * program, as read from its own image headers. Helpers capture at a known recursion depth, either
 * directly or from a CONTEXT record, so the tests know how many leading frames must lie in this
 * program. The same recursion, made deeper than the limits, shows where the two kinds of trace
 * stop.
 */
#include "Core/StackTraceGenerator.h"
#include "Core/StackTraceGeneratorWindows.h"
#include "Core/StackTrace.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

using namespace Torvex::Core;

namespace {

// Volatile, so the work that the helpers do with it after a call stays in place and the call can't
// become a jump that drops their frame.
volatile int sideEffect = 0;

// A null trace or one of another type gives no frames, which the size checks in the tests then
// report.
std::vector<StackFrame> FramesOf(const boost::shared_ptr<IStackTrace>& trace)
{
    const auto windows = boost::dynamic_pointer_cast<StackTrace>(trace);
    return windows ? windows->Frames() : std::vector<StackFrame>();
}

// Casting to a reference throws std::bad_cast if the instance has another type, so no caller has
// to test for null.
StackTraceGeneratorWindows& Generator()
{
    return dynamic_cast<StackTraceGeneratorWindows&>(StackTraceGenerator::Instance());
}

// The file name of this test program and the range of addresses its image takes.
struct ThisModule
{
    ThisModule()
    {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        name = path;
        // If the path has no separator, npos + 1 wraps to 0 and the full text is kept.
        name = name.substr(name.find_last_of(L"\\/") + 1);
        // The module handle of a loaded program is the base address of its image, so the headers
        // can be read from there in memory.
        start = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(start);
        // The DOS header stores the distance from the image base to the NT headers, whose
        // SizeOfImage covers the whole mapped image.
        const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(start + static_cast<std::uintptr_t>(dos->e_lfanew));
        size = headers->OptionalHeader.SizeOfImage;
    }

    // Requires name, range and offset to agree. With start 0x140000000, an address of 0x140001A2B
    // must carry the offset 0x1A2B; the end of the range is exclusive.
    bool Holds(const StackFrame& frame) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(frame.address);
        return frame.module == name && address >= start && address < start + size && frame.offset == address - start;
    }

    std::wstring name;
    std::uintptr_t start = 0;
    std::uintptr_t size = 0;
};

__attribute__((noinline)) void CaptureHere(boost::shared_ptr<IStackTrace>& trace)
{
    trace = StackTraceGenerator::Instance().Generate();
    sideEffect = sideEffect + 1;
}

// Leaves depth + 1 frames of its own, since the call at depth 0 does the capture. Adding after the
// recursive call keeps it from being compiled as a loop.
__attribute__((noinline)) int CaptureDeep(int depth, boost::shared_ptr<IStackTrace>& trace)
{
    if (depth == 0)
    {
        trace = StackTraceGenerator::Instance().Generate();
        return 0;
    }
    return CaptureDeep(depth - 1, trace) + sideEffect;
}

__attribute__((noinline)) int CaptureContextDeep(int depth, boost::shared_ptr<IStackTrace>& trace)
{
    if (depth == 0)
    {
        // The record describes this very frame, so the walk has to happen before the function
        // returns, while the stack it points to is still intact.
        CONTEXT context{};
        RtlCaptureContext(&context);
        trace = Generator().GenerateFromContext(&context);
        return 0;
    }
    return CaptureContextDeep(depth - 1, trace) + sideEffect;
}

} // namespace

TEST(StackTraceWindowsTest, ToStringFormatsEachFrame)
{
    StackTrace trace;
    EXPECT_EQ("", trace.ToString());
    StackFrame known;
    known.address = reinterpret_cast<const void*>(0x140001A2B);
    known.module = L"quorvel.exe";
    known.offset = 0x1A2B;
    trace.AddFrame(known);
    // The module name is left unset here, which selects the form with the address padded to 16
    // digits.
    StackFrame unknown;
    unknown.address = reinterpret_cast<const void*>(0xABC);
    trace.AddFrame(unknown);
    EXPECT_EQ("quorvel.exe: 1A2B\n<unknown>:0000000000000ABC\n", trace.ToString());
}

TEST(StackTraceWindowsTest, CaptureStartsInTheCallerInThisModule)
{
    const ThisModule module;
    boost::shared_ptr<IStackTrace> trace;
    CaptureHere(trace);
    const std::vector<StackFrame> frames = FramesOf(trace);
    ASSERT_GT(frames.size(), 2u) << trace->ToString();
    EXPECT_TRUE(module.Holds(frames[0])) << trace->ToString();
    // The caller of the capturing function is a test body of this program as well.
    EXPECT_TRUE(module.Holds(frames[1])) << trace->ToString();
    for (const StackFrame& frame : frames)
    {
        EXPECT_NE(nullptr, frame.address);
    }
    const std::string text = trace->ToString();
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST(StackTraceWindowsTest, CaptureStopsAtTheFrameLimit)
{
    const ThisModule module;
    boost::shared_ptr<IStackTrace> shallow;
    CaptureDeep(10, shallow);
    const std::vector<StackFrame> shallowFrames = FramesOf(shallow);
    // Depth 10 means the calls for 10 down to 0, so the first 11 frames belong to CaptureDeep.
    // More than 11 are needed because the test body called it.
    ASSERT_GT(shallowFrames.size(), 11u) << shallow->ToString();
    EXPECT_TRUE(std::all_of(shallowFrames.begin(), shallowFrames.begin() + 11,
                            [&](const StackFrame& frame) { return module.Holds(frame); }))
        << shallow->ToString();
    // Staying below the limit shows that the short trace was not cut, so the two halves of the
    // test differ only in depth.
    EXPECT_LT(shallowFrames.size(), static_cast<std::size_t>(Generator().MaximumFrames() - 1));

    boost::shared_ptr<IStackTrace> deep;
    CaptureDeep(Generator().MaximumFrames() + 100, deep);
    EXPECT_EQ(static_cast<std::size_t>(Generator().MaximumFrames() - 1), FramesOf(deep).size());
}

TEST(StackTraceWindowsTest, ContextTraceWalksFromTheContextsInstruction)
{
    const ThisModule module;
    boost::shared_ptr<IStackTrace> trace;
    CaptureContextDeep(5, trace);
    const std::vector<StackFrame> frames = FramesOf(trace);
    // The capturing function and its five callers of the same function, then the test body.
    ASSERT_GT(frames.size(), 7u) << trace->ToString();
    // Depth 5 gives six frames of CaptureContextDeep, and the test body is the seventh.
    EXPECT_TRUE(std::all_of(frames.begin(), frames.begin() + 7, [&](const StackFrame& frame) { return module.Holds(frame); }))
        << trace->ToString();
}

TEST(StackTraceWindowsTest, ContextWalkEndsAtItsStepLimit)
{
    boost::shared_ptr<IStackTrace> trace;
    CaptureContextDeep(StackTraceGeneratorWindows::MaximumWalkSteps + 100, trace);
    // The context walk yields as many frames as its step limit, unlike the direct capture, which
    // ends one short of its own maximum.
    EXPECT_EQ(static_cast<std::size_t>(StackTraceGeneratorWindows::MaximumWalkSteps), FramesOf(trace).size());
}
