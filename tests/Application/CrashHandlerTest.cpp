// Each way a process can die, in a real child process built on the application runner: the
// child must end the specified way and leave exactly one report in its log file.

#include "Application/ChildRun.h"
#include "Support/BuildFile.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Framework/VersionInformation.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace Torvex::Testing;
using namespace Torvex::Test;

namespace {

const std::string childProgram = Torvex::Test::BuildFile(TORVEX_RUNNER_CHILD);
// Names the child's log folder and also the module in its stack frames, so it must match the
// program's file name.
const char* const childName = "torvex_runner_child";

// GCC names AddressSanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(QUORVEL_TEST_ADDRESS_SANITIZER)
// A constant in place of the macro lets the test use a plain condition, so its code is compiled in
// both kinds of build.
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

// How a report goes on after its text: it decides the heading that the test adds to the pattern
// and whether frames are parsed.
enum class Trace
{
    None,      // the entry ends after its text
    Frames,    // "\nStack Trace\n" and the frames follow
    Described  // the text holds an exception description that ends with its frames
};

// One way to die: what the child is told to do, and how its end and its log must then look.
struct CrashCase
{
    // The child's one argument, and also the test's name once its dashes are replaced.
    const char* mode;
    int signal;
    char level;
    // The entry up to its frames, a pattern for MatchStart. "PAGE" and "PAGE16" stand for the
    // address of the page the child prints (8 or 16 digits at least), "FAULT" for that address
    // plus 16.
    const char* entry;
    Trace trace;
    // A part of the name is enough, as the test searches for it within each function name. Null
    // where no frames are expected.
    const char* function;  // the trace must name this function of the child
    const char* sanitizerConflict;  // why the case cannot run under AddressSanitizer, if so
};

void PrintTo(const CrashCase& value, std::ostream* stream)
{
    *stream << value.mode;
}

// Several cases end by the same signal, such as null-read and raise-segv by SIGSEGV, so the
// entry's text is what shows that the right handler reported the right cause. The assertion case
// alone expects level E, and so needs no version line before its report.
const CrashCase crashCases[] = {
    {"null-read", SIGSEGV, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0xC0000005) Access violation reading memory at 0x00000000",
     Trace::Frames, "ReadThroughNullPointer", nullptr},
    {"read-only-write", SIGSEGV, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0xC0000005) Access violation writing memory at 0xFAULT",
     Trace::Frames, "WriteToReadOnlyPage", nullptr},
    {"execute-data", SIGSEGV, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0xPAGE16: (0xC0000005) Access violation executing memory at 0xPAGE",
     Trace::Frames, "JumpToDataPage", nullptr},
    {"stack-overflow", SIGSEGV, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0xC00000FD) Stack overflow",
     Trace::Frames, "RecurseWithoutEnd", nullptr},
    {"divide-by-zero", SIGFPE, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0xC0000094) Integer divide by zero",
     Trace::Frames, "DivideByZero", nullptr},
    {"raise-segv", SIGSEGV, 'F', "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0x0000000B) ",
     Trace::Frames, "RaiseSegmentationFault", nullptr},
    {"terminate", SIGABRT, 'F', "[TerminateHandler] Program terminated due to an exception handling error.",
     Trace::Frames, "TerminateFromNoexcept", nullptr},
    {"allocation", SIGABRT, 'F', "[NewHandler] Program terminated due to a memory allocation failure.",
     Trace::None, nullptr,
     "the sanitizer reserves more address space than the limit allows, and its allocator does not call the "
     "new-handler"},
    {"pure-virtual", SIGABRT, 'F', "[WindowsCrtErrorHandler] A pure virtual method was called", Trace::Frames,
     "Shape::Shape(", nullptr},
    {"assertion", SIGABRT, 'E',
     "[LoggedAssertHandler] Assertion failed:\n"
     "%line%RunnerChildProgram.cpp(%digits%): Throw in function %line%FailAssertion()\n"
     "Dynamic exception type: Torvex::Application::XAssertion\n"
     "Assertion failed: answer == 41\nthe answer is 42",
     Trace::Described, "FailAssertion", nullptr},
    {"throw", SIGABRT, 'F',
     "[ApplicationRunnerBase] Fatal exception encountered\n"
     "%line%RunnerChildProgram.cpp(%digits%): Throw in function %line%ThrowFromRun()\n"
     "Dynamic exception type: Torvex::Core::RuntimeException\nrun failed",
     Trace::Described, "ThrowFromRun", nullptr},
    {"throw-other", SIGABRT, 'F', "[ApplicationRunnerBase] Fatal exception encountered", Trace::None, nullptr,
     nullptr},
};

// Enough for the child to start and log, far too little for the block it asks for.
constexpr std::uint64_t childAddressSpace = std::uint64_t{1} << 30;

// Replaces the occurrences from left to right. The search goes on behind the inserted text, so a
// to that contains from does not make it loop. An empty from is not allowed, as it would be found
// at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The page address the child printed, in the forms the entry pattern uses.
std::string ExpandAddresses(const std::string& pattern, const std::string& output)
{
    const std::string label = "page ";
    const std::size_t at = output.find(label);
    // A mode that prints no page address has nothing to fill in, and its pattern comes back
    // unchanged.
    if (at == std::string::npos)
    {
        return pattern;
    }
    // stoull stops at the first character that is no hexadecimal digit, so output after the
    // address does not matter.
    const unsigned long long page = std::stoull(output.substr(at + label.size()), nullptr, 16);
    char text[3][32];
    // For page 7F12A000 the three texts are 000000007F12A000, 7F12A000 and 7F12A010. The widths
    // are minimums, so a longer address is printed whole.
    std::snprintf(text[0], sizeof(text[0]), "%016llX", page);
    std::snprintf(text[1], sizeof(text[1]), "%08llX", page);
    std::snprintf(text[2], sizeof(text[2]), "%08llX", page + 16);
    // PAGE16 must be replaced before PAGE, which is also its beginning; the other way round, a
    // stray "16" would stay behind the address.
    return Replace(Replace(Replace(pattern, "PAGE16", text[0]), "PAGE", text[1]), "FAULT", text[2]);
}

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase>
{
protected:
    // Holds the log of this one child, so that entries of other cases cannot be counted as its
    // reports.
    TestFolder folder_;
};

} // namespace

TEST_P(CrashHandlerTest, ChildEndsAbnormallyWithOneReportInItsLog)
{
    const CrashCase& crash = GetParam();
    if (addressSanitizer && crash.sanitizerConflict != nullptr)
    {
        GTEST_SKIP() << "Not under AddressSanitizer: " << crash.sanitizerConflict;
    }
    ChildOptions options;
    // Leads the child's log away from the user's own data and into the test's folder, where it is
    // read below.
    options.environment = {{"HOME", folder_.Path().string()}, {"XDG_DATA_HOME", (folder_.Path() / "data").string()}};
    if (std::string(crash.mode) == "allocation")
    {
        // Without a limit the system might grant the large block, and the new-handler would not be
        // called.
        options.addressSpaceLimit = childAddressSpace;
    }
    const ChildResult result = RunChild(childProgram, {crash.mode}, options);

    // WTERMSIG has a meaning only for a process ended by a signal, so the test stops here if the
    // child exited.
    ASSERT_TRUE(WIFSIGNALED(result.status)) << "status " << result.status << "\n" << result.output << result.errors;
    EXPECT_EQ(crash.signal, WTERMSIG(result.status)) << result.errors;

    const std::vector<LogEntry> entries = ReadLogEntries(folder_.Path() / "data" / "Torvex" / "Log" / childName);
    std::vector<std::size_t> reports;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // The version line is also written at level F but goes along with a report; counted as
        // one, it would make two reports out of one death.
        const bool versionLine = entries[i].level == 'F' && entries[i].text == "Version: " + Torvex::Application::VersionInformation::Instance().ToString();
        if ((entries[i].level == 'F' || entries[i].level == 'E') && !versionLine)
        {
            reports.push_back(i);
        }
    }
    ASSERT_EQ(1u, reports.size()) << "reports in the log: " << reports.size();
    const LogEntry& report = entries[reports.front()];
    EXPECT_EQ(crash.level, report.level);
    if (crash.level == 'F')
    {
        // The version line must stand directly before the report. The check also keeps the index
        // below from wrapping when the report is the first entry.
        ASSERT_GT(reports.front(), 0u);
        const LogEntry& before = entries[reports.front() - 1];
        EXPECT_EQ('F', before.level);
        EXPECT_EQ("Version: " + Torvex::Application::VersionInformation::Instance().ToString(), before.text);
    }

    std::string pattern = ExpandAddresses(crash.entry, result.output);
    // The two headings differ by a colon: the plain one stands before frames that follow the
    // entry's text, the other belongs to the exception's description.
    switch (crash.trace)
    {
    case Trace::None: break;
    case Trace::Frames: pattern += "\nStack Trace\n"; break;
    case Trace::Described: pattern += "\nStack Trace:\n"; break;
    }
    std::string frameText;
    ASSERT_TRUE(MatchStart(report.text, pattern, frameText)) << "entry:\n" << report.text << "\npattern:\n" << pattern;
    if (crash.trace == Trace::None)
    {
        // MatchStart allows more text after the pattern, so the empty rest is what shows that the
        // entry ends here.
        EXPECT_EQ("", frameText);
        return;
    }

    std::vector<TraceFrame> frames;
    EXPECT_TRUE(ParseFrames(frameText, frames)) << frameText;
    ASSERT_FALSE(frames.empty());
    // The child is given twice: as the file for addr2line to read, and as the module name that
    // picks its own frames out of those of the libraries.
    const std::vector<std::string> functions = FunctionsAt(childProgram, frames, childName);
    bool named = false;
    for (const std::string& function : functions)
    {
        // One match anywhere in the trace is enough, since other functions may stand above and
        // below the one that failed.
        named = named || function.find(crash.function) != std::string::npos;
    }
    EXPECT_TRUE(named) << crash.function << " not in the trace:\n" << frameText;
}

INSTANTIATE_TEST_SUITE_P(WaysToDie, CrashHandlerTest, ::testing::ValuesIn(crashCases),
                         [](const ::testing::TestParamInfo<CrashCase>& param) {
                             // GoogleTest does not accept a dash in a test name, so "null-read"
                             // becomes "null_read".
                             return Replace(param.param.mode, "-", "_");
                         });
