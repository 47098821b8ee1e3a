// Each way a process can die on Windows, in a real child process built on the application runner
// under its own name: the child must end with the designed exit code and leave exactly one report
// in its log file, with a stack trace through the child's own module.

#include "Application/ChildRun.h"
#include "Support/BuildFile.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Framework/ApplicationDataFolderManagerWindows.h"
#include "Framework/VersionInformation.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>

using namespace Torvex::Testing;
using namespace Torvex::Test;

namespace {

const std::string childProgram = Torvex::Test::BuildFile(TORVEX_RUNNER_CHILD);

// The exit code of a process that abort() ends.
constexpr std::uint32_t AbortExitCode = 3;

enum class Trace
{
    None,      // the entry ends after its text
    Frames,    // "\nStack Trace\n" and the frames follow
    Described  // the text holds an exception description that ends with its frames
};

struct CrashCase
{
    const char* mode;
    std::uint32_t exitCode;
    char level;
    const char* entry;  // the entry up to its frames, a pattern for MatchStart
    Trace trace;
};

void PrintTo(const CrashCase& value, std::ostream* stream)
{
    *stream << value.mode;
}

const CrashCase crashCases[] = {
    {"null-read", 0xC0000005, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0xC0000005) Access violation reading memory at 0x00000000",
     Trace::Frames},
    // Not "stack-overflow": Wine 8 raises the exception with less than 2 KB of stack left (it
    // ignores SetThreadStackGuarantee), the filter faults again in the last page, and Wine ends
    // the process with exit code 1 and no report.
    {"divide-by-zero", 0xC0000094, 'F',
     "[WindowsUnhandledExceptionHandler] Exception at 0x%hex16%: (0xC0000094) Integer divide by zero", Trace::Frames},
    {"pure-virtual", AbortExitCode, 'F', "[WindowsCrtErrorHandler] A pure virtual method was called", Trace::Frames},
    // Not "invalid-parameter" (a C run-time function given a null buffer): Wine's msvcrt.dll only
    // sets errno for an invalid parameter and has no _set_invalid_parameter_handler to report
    // through, so under Wine the child just returns EINVAL. The handler the run-time holds is
    // called here with the texts of a debug run-time instead.
    {"invalid-parameter-report", AbortExitCode, 'F',
     "[WindowsCrtErrorHandler] A C runtime function was called with an invalid parameter\n"
     "buffer != NULL\nxtoa.c:42 (_itoa_s)",
     Trace::Frames},
    {"terminate", AbortExitCode, 'F', "[TerminateHandler] Program terminated due to an exception handling error.",
     Trace::Frames},
    {"allocation", AbortExitCode, 'F', "[NewHandler] Program terminated due to a memory allocation failure.",
     Trace::None},
    {"assertion", AbortExitCode, 'E',
     "[LoggedAssertHandler] Assertion failed:\n"
     "%line%RunnerChildProgram.cpp(%digits%): Throw in function %line%FailAssertion()\n"
     "Dynamic exception type: Torvex::Application::XAssertion\n"
     "Assertion failed: answer == 41\nthe answer is 42",
     Trace::Described},
    {"throw", AbortExitCode, 'F',
     "[ApplicationRunnerBase] Fatal exception encountered\n"
     "%line%RunnerChildProgram.cpp(%digits%): Throw in function %line%ThrowFromRun()\n"
     "Dynamic exception type: Torvex::Core::RuntimeException\nrun failed",
     Trace::Described},
    {"throw-other", AbortExitCode, 'F', "[ApplicationRunnerBase] Fatal exception encountered", Trace::None},
};

std::string NameFor(const std::string& mode)
{
    std::string name = "torvex_crash_" + mode;
    for (char& c : name)
    {
        c = c == '-' ? '_' : c;
    }
    return name;
}

// The child under a name of its own, so that its log folder is its own too: the log lives in the
// user's local application data, which the tests cannot move.
class CrashHandlerWindowsTest : public ::testing::TestWithParam<CrashCase>
{
protected:
    void SetUp() override
    {
        const std::string name = NameFor(GetParam().mode) + ".exe";
        program_ = folder_.Path() / name;
        boost::filesystem::copy_file(childProgram, program_);
        logFolder_ = Torvex::Framework::ApplicationDataFolderManagerWindows::GetSpecialFolder(CSIDL_LOCAL_APPDATA)
            / "Torvex" / "Log" / name;
        boost::filesystem::remove_all(logFolder_);
    }

    void TearDown() override
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(logFolder_, ignored);
    }

    TestFolder folder_;
    boost::filesystem::path program_;
    boost::filesystem::path logFolder_;
};

} // namespace

TEST_P(CrashHandlerWindowsTest, ChildEndsWithItsCodeAndOneReportInItsLog)
{
    const CrashCase& crash = GetParam();
    const ChildResult result = RunChild(program_.string(), {crash.mode});

    EXPECT_EQ(crash.exitCode, static_cast<std::uint32_t>(result.exitCode)) << result.output << result.errors;

    const std::vector<LogEntry> entries = ReadLogEntries(logFolder_);
    std::vector<std::size_t> reports;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const bool versionLine = entries[i].level == 'F' && entries[i].text == "Version: " + Torvex::Application::VersionInformation::Instance().ToString();
        if ((entries[i].level == 'F' || entries[i].level == 'E') && !versionLine)
        {
            reports.push_back(i);
        }
    }
    ASSERT_EQ(1u, reports.size()) << "reports in the log: " << reports.size() << "\n" << result.errors;
    const LogEntry& report = entries[reports.front()];
    EXPECT_EQ(crash.level, report.level);

    std::string pattern = crash.entry;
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
        EXPECT_EQ("", frameText);
        return;
    }

    std::vector<TraceFrame> frames;
    EXPECT_TRUE(ParseFrames(frameText, frames)) << frameText;
    const std::string module = program_.filename().string();
    bool named = false;
    for (const TraceFrame& frame : frames)
    {
        named = named || (frame.module == module && frame.offset > 0);
    }
    EXPECT_TRUE(named) << module << " not in the trace:\n" << frameText;
}

INSTANTIATE_TEST_SUITE_P(WaysToDie, CrashHandlerWindowsTest, ::testing::ValuesIn(crashCases),
                         [](const ::testing::TestParamInfo<CrashCase>& param) { return NameFor(param.param.mode); });
