// The fault signals' handler runs on an alternate signal stack, which it owns while it lives.

#include "Application/WindowsUnhandledExceptionHandler.h"
#include "Application/WindowsUnhandledExceptionHandlerPosix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Torvex::Application;

namespace {

// Reads the handler without changing it, as a number, so that a default action and a function can
// be compared alike.
std::uintptr_t HandlerOfSignal(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return reinterpret_cast<std::uintptr_t>(action.sa_sigaction);
}

} // namespace

TEST(FaultSignalHandlerTest, EverySignalRunsOnAnAlternateStackUntilTheHandlerIsDestroyed)
{
    stack_t originalStack{};
    ASSERT_EQ(0, sigaltstack(nullptr, &originalStack));
    std::vector<std::uintptr_t> originalHandlers;
    // Taken before the handler exists and in the order of Signals(), so that the last loop can
    // pair each one with its signal by index.
    for (const int signal : WindowsUnhandledExceptionHandlerPosix::Signals())
    {
        originalHandlers.push_back(HandlerOfSignal(signal));
    }
    {
        // The inner block ends the handler's life before the restored state is read.
        const WindowsUnhandledExceptionHandler handler;
        stack_t stack{};
        ASSERT_EQ(0, sigaltstack(nullptr, &stack));
        // A clear SS_DISABLE means that an alternate stack is set. Without one SA_ONSTACK has no
        // effect, and after a stack overflow the handler would have no room to run.
        EXPECT_EQ(0, stack.ss_flags & SS_DISABLE);
        EXPECT_NE(originalStack.ss_sp, stack.ss_sp);
        for (const int signal : WindowsUnhandledExceptionHandlerPosix::Signals())
        {
            struct sigaction action {};
            ASSERT_EQ(0, sigaction(signal, nullptr, &action));
            // The mask leaves other flags out of the comparison; these two must both be set.
            EXPECT_EQ(SA_SIGINFO | SA_ONSTACK, action.sa_flags & (SA_SIGINFO | SA_ONSTACK)) << signal;
            // One function must serve every signal, so each is compared with the one found for
            // SIGSEGV.
            EXPECT_EQ(HandlerOfSignal(SIGSEGV), reinterpret_cast<std::uintptr_t>(action.sa_sigaction)) << signal;
        }
        EXPECT_NE(originalHandlers.front(), HandlerOfSignal(SIGSEGV));
    }
    stack_t restoredStack{};
    ASSERT_EQ(0, sigaltstack(nullptr, &restoredStack));
    EXPECT_EQ(originalStack.ss_sp, restoredStack.ss_sp);
    EXPECT_EQ(originalStack.ss_flags, restoredStack.ss_flags);
    for (std::size_t i = 0; i < originalHandlers.size(); ++i)
    {
        EXPECT_EQ(originalHandlers[i], HandlerOfSignal(WindowsUnhandledExceptionHandlerPosix::Signals()[i]));
    }
}
