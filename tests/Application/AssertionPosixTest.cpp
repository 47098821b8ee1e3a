// The assertion handlers end the process by SIGABRT: death tests, which watch for the signal.

#include "Core/AssertionFailed.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace Torvex;
using namespace Torvex::Core;

namespace {

// Returns instead of ending the process, so that a test can see what AssertionFailed does once its
// handler comes back.
void ReportAndReturn(const Core::ThrowLocation&, const char* expression, const char*)
{
    std::fprintf(stderr, "reported %s\n", expression);
}

// Volatile keeps the compiler from working out the conditions in advance, so they are evaluated at
// run time.
volatile int zero = 0;

// Restores the process's assertion handler after a test changes it.
class AssertionDeathTest : public ::testing::Test
{
protected:
    void TearDown() override { SetAssertionHandler(nullptr); }
};

} // namespace

TEST_F(AssertionDeathTest, DefaultHandlerWritesOneLineWithoutTheMessageThenAborts)
{
    const Core::ThrowLocation location{"void Check(int)", "src/Check.cpp", 12};
    EXPECT_EXIT(AssertionFailed(location, "value == 1", "not written"), ::testing::KilledBySignal(SIGABRT),
                "^Assertion failed: value == 1 location src/Check\\.cpp:12 \\(void Check\\(int\\)\\)\n$");
}

TEST_F(AssertionDeathTest, ProcessEndsWhenTheInstalledHandlerReturns)
{
    // Set before EXPECT_EXIT, so that the child process which runs the statement has the handler
    // too.
    SetAssertionHandler(&ReportAndReturn);
    EXPECT_EXIT(AssertionFailed(TORVEX_THROW_LOCATION, "ready", nullptr), ::testing::KilledBySignal(SIGABRT),
                "^reported ready\n$");
}

TEST_F(AssertionDeathTest, AssertMacroReportsOnlyAFalseCondition)
{
    // A true condition must let this process go on; a handler call here would end the whole test
    // program.
    TORVEX_ASSERT(zero == 0);
    EXPECT_EXIT(TORVEX_ASSERT(zero == 1), ::testing::KilledBySignal(SIGABRT),
                "^Assertion failed: zero == 1 location .*AssertionPosixTest\\.cpp:[0-9]+ \\(.*TestBody\\(\\)\\)\n$");
}
