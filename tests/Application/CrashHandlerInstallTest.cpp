// Each crash handler installs its process hook while it lives and puts the previous one back, on
// both platforms.

#include "Application/CrashHandlerHook.h"
#include "Application/NewHandler.h"
#include "Application/TerminateHandler.h"
#include "Application/WindowsCrtErrorHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace Torvex::Testing;
using namespace Torvex::Application;

namespace {

// Hooks are read as integers because their function types differ. Handlers are held as
// shared_ptr<void>, which still runs the right destructor, since the pointer keeps the deleter it
// was made with.
const std::vector<HookCase> hookCases = {
    {"NewHandler", [] { return reinterpret_cast<std::uintptr_t>(std::get_new_handler()); },
     [] { return std::shared_ptr<void>(std::make_shared<NewHandler>()); }},
    {"TerminateHandler", [] { return reinterpret_cast<std::uintptr_t>(std::get_terminate()); },
     [] { return std::shared_ptr<void>(std::make_shared<TerminateHandler>()); }},
    {"PureCall", [] { return reinterpret_cast<std::uintptr_t>(WindowsCrtErrorHandler::Installed()); },
     [] { return std::shared_ptr<void>(std::make_shared<WindowsCrtErrorHandler>()); }},
    FaultHook(),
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
        // Read while outer is the only handler alive; this is the value that inner has to put
        // back.
        const std::uintptr_t outerHook = hook.current();
        EXPECT_NE(original, outerHook);
        {
            const std::shared_ptr<void> inner = hook.make();
            // Both objects may install the very same function, so the value is compared with
            // original and not with outerHook.
            EXPECT_NE(original, hook.current());
        }
        // A handler that put back a fixed default instead of the hook it found would fail here.
        EXPECT_EQ(outerHook, hook.current());
    }
    EXPECT_EQ(original, hook.current());
}

// GoogleTest accepts letters, digits and underscores in these names, so the name of a HookCase
// must keep to them.
INSTANTIATE_TEST_SUITE_P(Hooks, HandlerHookTest, ::testing::ValuesIn(hookCases),
                         [](const ::testing::TestParamInfo<HookCase>& param) { return std::string(param.param.name); });
