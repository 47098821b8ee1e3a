#include "Application/NewHandler.h"
#include "Application/TerminateHandler.h"
#include "Application/WindowsCrtErrorHandler.h"
#include "Application/WindowsUnhandledExceptionHandler.h"
#include "Application/WindowsUnhandledExceptionHandlerPosix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>

using namespace Torvex::Utility;

namespace {

// One process hook: what is installed now, and a handler object that installs itself.
struct HookCase
{
    const char* name;
    std::function<std::uintptr_t()> current;
    std::function<std::shared_ptr<void>()> make;
};

void PrintTo(const HookCase& value, std::ostream* stream)
{
    *stream << value.name;
}

std::uintptr_t SignalHandlerOf(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return reinterpret_cast<std::uintptr_t>(action.sa_sigaction);
}

const HookCase hookCases[] = {
    {"NewHandler", [] { return reinterpret_cast<std::uintptr_t>(std::get_new_handler()); },
     [] { return std::shared_ptr<void>(std::make_shared<NewHandler>()); }},
    {"TerminateHandler", [] { return reinterpret_cast<std::uintptr_t>(std::get_terminate()); },
     [] { return std::shared_ptr<void>(std::make_shared<TerminateHandler>()); }},
    {"PureCall", [] { return reinterpret_cast<std::uintptr_t>(WindowsCrtErrorHandler::Installed()); },
     [] { return std::shared_ptr<void>(std::make_shared<WindowsCrtErrorHandler>()); }},
    {"FaultSignals", [] { return SignalHandlerOf(SIGSEGV); },
     [] { return std::shared_ptr<void>(std::make_shared<WindowsUnhandledExceptionHandler>()); }},
};

class HandlerHookTest : public ::testing::TestWithParam<HookCase>
{
};

} // namespace

TEST_P(HandlerHookTest, InstalledWhileAliveAndPreviousRestoredInReverseOrder)
{
    const HookCase& hook = GetParam();
    const std::uintptr_t original = hook.current();
    {
        const std::shared_ptr<void> outer = hook.make();
        const std::uintptr_t outerHook = hook.current();
        EXPECT_NE(original, outerHook);
        {
            const std::shared_ptr<void> inner = hook.make();
            EXPECT_NE(original, hook.current());
        }
        EXPECT_EQ(outerHook, hook.current());
    }
    EXPECT_EQ(original, hook.current());
}

INSTANTIATE_TEST_SUITE_P(Hooks, HandlerHookTest, ::testing::ValuesIn(hookCases),
                         [](const ::testing::TestParamInfo<HookCase>& param) { return std::string(param.param.name); });

TEST(FaultSignalHandlerTest, EverySignalRunsOnAnAlternateStackUntilTheHandlerIsDestroyed)
{
    stack_t originalStack{};
    ASSERT_EQ(0, sigaltstack(nullptr, &originalStack));
    std::vector<std::uintptr_t> originalHandlers;
    for (const int signal : WindowsUnhandledExceptionHandlerPosix::Signals())
    {
        originalHandlers.push_back(SignalHandlerOf(signal));
    }
    {
        const WindowsUnhandledExceptionHandler handler;
        stack_t stack{};
        ASSERT_EQ(0, sigaltstack(nullptr, &stack));
        EXPECT_EQ(0, stack.ss_flags & SS_DISABLE);
        EXPECT_NE(originalStack.ss_sp, stack.ss_sp);
        for (const int signal : WindowsUnhandledExceptionHandlerPosix::Signals())
        {
            struct sigaction action {};
            ASSERT_EQ(0, sigaction(signal, nullptr, &action));
            EXPECT_EQ(SA_SIGINFO | SA_ONSTACK, action.sa_flags & (SA_SIGINFO | SA_ONSTACK)) << signal;
            EXPECT_EQ(SignalHandlerOf(SIGSEGV), reinterpret_cast<std::uintptr_t>(action.sa_sigaction)) << signal;
        }
        EXPECT_NE(originalHandlers.front(), SignalHandlerOf(SIGSEGV));
    }
    stack_t restoredStack{};
    ASSERT_EQ(0, sigaltstack(nullptr, &restoredStack));
    EXPECT_EQ(originalStack.ss_sp, restoredStack.ss_sp);
    EXPECT_EQ(originalStack.ss_flags, restoredStack.ss_flags);
    for (std::size_t i = 0; i < originalHandlers.size(); ++i)
    {
        EXPECT_EQ(originalHandlers[i], SignalHandlerOf(WindowsUnhandledExceptionHandlerPosix::Signals()[i]));
    }
}
