/*
 * Checks the POSIX stack traces from three sides: the text form of hand-made frames, captures
 * taken in running code, and a trace made from a signal's context. The captures go through helper
 * functions whose frames have to stay on the stack, and the tests then pass module paths and frame
 * offsets to addr2line, so an independent tool names the functions. Frames carry a file name only,
 * so the full path is looked up in the loader's list by address. The context test traps in a
 * forked child, which sends its frames back through a pipe for the parent to resolve.
 */
#include "Support/BuildFile.h"
#include "Support/RunChild.h"
#include "Core/StackTraceGenerator.h"
#include "Core/StackTraceGeneratorPosix.h"
#include "Core/StackTrace.h"
#include "Core/StringConversion.h"


#include <boost/algorithm/string/predicate.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Torvex::Core;

namespace {

// Volatile, so reads and writes of it can't be dropped. The helpers below touch it after a call,
// which keeps that call from becoming a jump that would remove the helper's frame.
volatile int sideEffect = 0;

// Gives an empty vector when the trace is null or of another type, so callers check the frame
// count before they index.
std::vector<StackFrame> FramesOf(const boost::shared_ptr<IStackTrace>& trace)
{
    const auto posix = boost::dynamic_pointer_cast<StackTrace>(trace);
    return posix ? posix->Frames() : std::vector<StackFrame>();
}

// Carries the wanted address into the dl_iterate_phdr callback and the found path out of it, since
// the callback gets just one void pointer.
struct ObjectSearch
{
    std::uintptr_t address;
    std::string path;
};

// The full path of the loaded object that holds `address`; the frames carry file names only.
std::string ModulePathOf(const void* address)
{
    ObjectSearch search{reinterpret_cast<std::uintptr_t>(address), ""};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            // The lambda can't capture anything, because it has to convert to a plain C function
            // pointer.
            auto* wanted = static_cast<ObjectSearch*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
            {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                // Segment addresses in the headers are relative to the load bias. With a bias of
                // 0x7F0000000000 and a p_vaddr of 0x1000, the segment begins at 0x7F0000001000.
                const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
                // The end is exclusive: a segment at 0x1000 with size 0x500 holds 0x14FF but not
                // 0x1500. Header types other than PT_LOAD are passed over, as they map no memory
                // of their own.
                if (header.p_type == PT_LOAD && wanted->address >= begin && wanted->address < begin + header.p_memsz)
                {
                    wanted->path = info->dlpi_name;
                    // A nonzero result ends the iteration at the first match.
                    return 1;
                }
            }
            return 0;
        },
        &search);
    // The loader reports the main program with an empty name, so its path has to come from /proc.
    // An address found in no object takes this way too.
    if (search.path.empty())
    {
        char executable[PATH_MAX] = {};
        // readlink writes no terminator, so its result alone gives the length. A failure returns
        // -1 and leaves the path empty.
        const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
        search.path.assign(executable, length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    return search.path;
}

std::string FileNameOf(const std::string& path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return path.substr(path.rfind('/') + 1);
}

std::string Hex(std::uint64_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// The functions that hold `offsets` in the module file at `path`, as addr2line names them: with
// inlined calls unfolded, the last name of each address is the real function around them.
std::vector<std::string> FunctionsAt(const std::string& path, const std::vector<std::uint64_t>& offsets)
{
    // With -a each address is echoed on a line of its own before its names, and the parser below
    // relies on that line to tell the blocks apart. -f adds function names, -i the inlined calls
    // and -C demangling.
    std::vector<std::string> arguments = {"-a", "-f", "-i", "-C", "-e", path};
    for (const std::uint64_t offset : offsets)
    {
        arguments.push_back(Hex(offset));
    }
    const Torvex::Test::ChildResult result = Torvex::Test::RunChild("addr2line", arguments);
    std::istringstream lines(result.output);
    std::vector<std::string> functions;
    std::string line;
    int lineInBlock = 0;
    while (std::getline(lines, line))
    {
        if (boost::algorithm::starts_with(line, "0x"))
        {
            // An echoed address opens a new entry, and the count restarts so that the next line is
            // taken as a name.
            functions.emplace_back();
            lineInBlock = 0;
            continue;
        }
        // Name and location alternate inside an address's block.
        if (!functions.empty() && lineInBlock++ % 2 == 0)
        {
            functions.back() = line;
        }
    }
    // Makes the result as long as the input even when addr2line printed nothing, so callers can
    // index by offset position; missing entries are empty names and fail the comparisons.
    functions.resize(offsets.size());
    return functions;
}

std::string FunctionAt(const std::string& path, std::uint64_t offset)
{
    return FunctionsAt(path, {offset})[0];
}

// Not inlined and not ending in the call, so that the first frame of the trace can be looked up
// under this name.
__attribute__((noinline)) void CaptureHere(boost::shared_ptr<IStackTrace>& trace)
{
    trace = StackTraceGenerator::Instance().Generate();
    sideEffect = sideEffect + 1;
}

// Adapts CaptureHere to the callback signature of the test module; the argument must point to a
// shared_ptr of IStackTrace.
void CaptureThroughCallback(void* trace)
{
    CaptureHere(*static_cast<boost::shared_ptr<IStackTrace>*>(trace));
}

// Puts depth + 1 frames of its own on the stack: depth 10 gives calls for 10 down to 0, which is
// 11. The addition after the recursive call keeps the compiler from turning the recursion into a
// loop.
__attribute__((noinline)) int CaptureDeep(int depth, boost::shared_ptr<IStackTrace>& trace)
{
    if (depth == 0)
    {
        trace = StackTraceGenerator::Instance().Generate();
        return 0;
    }
    return CaptureDeep(depth - 1, trace) + sideEffect;
}

} // namespace

TEST(StackTraceTest, ToStringFormatsEachFrame)
{
    struct Case
    {
        StackFrame frame;
        std::string text;
    };
    // A known module prints its offset in uppercase hex without padding, so 0x1A2B becomes 1A2B
    // and 0 stays 0. An empty module name prints the address instead, padded to 16 digits.
    const Case cases[] = {
        {{reinterpret_cast<const void*>(0x401A2B), L"libfoo.so", 0x1A2B}, "libfoo.so: 1A2B\n"},
        {{reinterpret_cast<const void*>(0x400000), L"quorvel", 0}, "quorvel: 0\n"},
        {{reinterpret_cast<const void*>(0x40000F), L"lib\u00E9.so", 0xF}, "lib\xC3\xA9.so: F\n"},
        {{reinterpret_cast<const void*>(0x123456789ABCDEF0), L"big", 0x123456789ABCDEF0}, "big: 123456789ABCDEF0\n"},
        {{reinterpret_cast<const void*>(0xABC), L"", 0}, "<unknown>:0000000000000ABC\n"},
        {{reinterpret_cast<const void*>(0x7FFFDEADBEEF), L"", 0}, "<unknown>:00007FFFDEADBEEF\n"},
    };
    StackTrace all;
    std::string allText;
    for (const Case& c : cases)
    {
        StackTrace single;
        single.AddFrame(c.frame);
        EXPECT_EQ(c.text, single.ToString());
        all.AddFrame(c.frame);
        allText += c.text;
    }
    EXPECT_EQ(allText, all.ToString());
    EXPECT_EQ("", StackTrace().ToString());
}

TEST(StackTraceTest, Addr2lineNamesTheCapturingFunction)
{
    boost::shared_ptr<IStackTrace> trace;
    CaptureHere(trace);
    const std::vector<StackFrame> frames = FramesOf(trace);
    ASSERT_FALSE(frames.empty());
    const std::string path = ModulePathOf(frames[0].address);
    ASSERT_FALSE(path.empty());
    // The frame's module is a wide string, so the UTF-8 file name is converted before the
    // comparison.
    EXPECT_EQ(Utf8ToWide(FileNameOf(path)), frames[0].module);
    const std::string function = FunctionAt(path, frames[0].offset);
    EXPECT_NE(std::string::npos, function.find("CaptureHere")) << function;

    // The text form carries the same module and offset on its first line.
    std::ostringstream firstLine;
    firstLine << FileNameOf(path) << ": " << std::uppercase << std::hex << frames[0].offset << '\n';
    EXPECT_TRUE(boost::algorithm::starts_with(trace->ToString(), firstLine.str())) << trace->ToString();
}

TEST(StackTraceTest, ModuleLoadedAfterConstructionIsResolved)
{
    // The generator is requested before dlopen, so that the new module can't be part of anything
    // it gathered when it was built.
    StackTraceGenerator::Instance();
    const std::string modulePath = Torvex::Test::BuildFile(QUORVEL_STACK_TRACE_MODULE);
    void* module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << ::dlerror();
    using CallBack = int (*)(void (*)(void*), void*);
    const auto callBack = reinterpret_cast<CallBack>(::dlsym(module, "CallBackThroughModule"));
    ASSERT_NE(nullptr, callBack);

    boost::shared_ptr<IStackTrace> trace;
    // The stack now runs from the test into the module and back into the test, which puts a module
    // frame in the middle of the trace.
    callBack(&CaptureThroughCallback, &trace);
    const std::vector<StackFrame> frames = FramesOf(trace);
    const std::wstring moduleName = Utf8ToWide(FileNameOf(modulePath));
    bool found = false;
    for (const StackFrame& frame : frames)
    {
        if (frame.module == moduleName)
        {
            found = true;
            const std::string function = FunctionAt(modulePath, frame.offset);
            EXPECT_NE(std::string::npos, function.find("CallBackThroughModule")) << function << "\n" << trace->ToString();
        }
    }
    // The loop checks nothing if no frame names the module, so this flag is what makes a missing
    // frame fail.
    EXPECT_TRUE(found) << trace->ToString();
    ::dlclose(module);
}

TEST(StackTraceTest, CaptureStopsAtTheFrameLimit)
{
    boost::shared_ptr<IStackTrace> shallow;
    CaptureDeep(10, shallow);
    const std::size_t shallowCount = FramesOf(shallow).size();
    // CaptureDeep alone gives 11 frames and its caller at least one more. The upper bound shows
    // that this trace ended by itself and was not cut.
    EXPECT_GT(shallowCount, 11u);
    EXPECT_LT(shallowCount, static_cast<std::size_t>(StackTraceGeneratorPosix::MaximumFrames - 1));

    boost::shared_ptr<IStackTrace> deep;
    // The recursion exceeds the limit by at least 100 frames, so the length of the trace is set by
    // the limit and not by the stack.
    CaptureDeep(StackTraceGeneratorPosix::MaximumFrames + 100, deep);
    const std::vector<StackFrame> frames = FramesOf(deep);
    EXPECT_EQ(static_cast<std::size_t>(StackTraceGeneratorPosix::MaximumFrames - 1), frames.size());
    const std::string text = deep->ToString();
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

namespace {

// Volatile, so the compiler can't conclude that Trap never returns and drop the code after the
// call in TrapCaller.
volatile bool trapNow = true;
int trapPipe = -1;

__attribute__((noinline)) int Trap()
{
    if (trapNow)
    {
        __builtin_trap();
    }
    return sideEffect;
}

__attribute__((noinline)) int TrapCaller()
{
    return Trap() + sideEffect;
}

// Writes "address offset" of every frame, one a line, and ends the child.
void ReportTrap(int, siginfo_t*, void* context)
{
    // The kernel passes the interrupted registers as a void pointer to a ucontext_t. Walking from
    // them starts the trace in the trapping code rather than in this handler.
    auto& generator = dynamic_cast<StackTraceGeneratorPosix&>(StackTraceGenerator::Instance());
    const std::vector<StackFrame> frames = FramesOf(generator.GenerateFromContext(static_cast<const ucontext_t*>(context)));
    std::ostringstream text;
    for (const StackFrame& frame : frames)
    {
        text << reinterpret_cast<std::uintptr_t>(frame.address) << ' ' << frame.offset << '\n';
    }
    const std::string report = text.str();
    // A short write counts as failure and becomes exit status 2, so the parent never parses a
    // truncated report.
    const bool written = ::write(trapPipe, report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(written ? 0 : 2);
}

} // namespace

TEST(StackTraceTest, ContextTraceStartsAtTheFaultingInstruction)
{
    // Requested before the fork, so the call inside the signal handler is not the first one in
    // this test.
    StackTraceGenerator::Instance();
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(ends[0]);
        trapPipe = ends[1];
        struct sigaction action{};
        action.sa_sigaction = &ReportTrap;
        // SA_SIGINFO selects the handler form with three arguments; without it the context would
        // not be passed.
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGILL, &action, nullptr);
        TrapCaller();
        ::_exit(1);
    }
    ::close(ends[1]);
    std::string report;
    char chunk[4096];
    ssize_t count = 0;
    // The read returns 0 only when no write end is open, which is why the parent closed its own
    // copy first. The pipe is drained before waitpid, since a child blocked on a full pipe would
    // never exit.
    while ((count = ::read(ends[0], chunk, sizeof chunk)) > 0)
    {
        report.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // Status 0 means a complete report, 1 that the child came back from TrapCaller, and 2 that the
    // report was not fully written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::istringstream lines(report);
    std::vector<std::pair<std::uintptr_t, std::uint64_t>> frames;
    std::uintptr_t address = 0;
    std::uint64_t offset = 0;
    while (lines >> address >> offset)
    {
        frames.emplace_back(address, offset);
    }
    ASSERT_GE(frames.size(), 2u) << report;
    // The child is a fork, so its modules lie at the same addresses as here and the parent can
    // resolve an address taken there.
    const std::string path = ModulePathOf(reinterpret_cast<const void*>(frames[0].first));
    const std::vector<std::string> functions = FunctionsAt(path, {frames[0].second, frames[1].second});
    // The parentheses matter: "TrapCaller()" contains "Trap" but not "Trap()", so a trace that
    // began one frame too late would fail.
    EXPECT_NE(std::string::npos, functions[0].find("Trap()")) << functions[0];
    EXPECT_NE(std::string::npos, functions[1].find("TrapCaller")) << functions[1];
}
