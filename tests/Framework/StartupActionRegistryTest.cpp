/*
 * Checks how a registry of start-up and shutdown callbacks hands them back. Callbacks go in
 * through two add methods and come out as two separate lists, which the tests walk and call with
 * an application name. One test builds its own registry; the other uses the shared instance and
 * changes it during a walk.
 */
#include "Framework/StartupActionRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Torvex::Framework::StartupActionRegistry;

TEST(StartupActionRegistryTest, ListsStartEmptyAndKeepRegistrationOrder)
{
    StartupActionRegistry registry;
    EXPECT_TRUE(registry.GetStartupActions().empty());
    EXPECT_TRUE(registry.GetShutdownActions().empty());

    std::vector<std::string> calls;
    registry.AddStartupAction([&calls](const std::string& name) { calls.push_back("start 1 " + name); });
    registry.AddShutdownAction([&calls](const std::string& name) { calls.push_back("stop " + name); });
    registry.AddStartupAction([&calls](const std::string& name) { calls.push_back("start 2 " + name); });

    for (const auto& action : registry.GetStartupActions())
    {
        action("app");
    }
    for (const auto& action : registry.GetShutdownActions())
    {
        action("app");
    }
    const std::vector<std::string> expected = {"start 1 app", "start 2 app", "stop app"};
    EXPECT_EQ(expected, calls);
}

TEST(StartupActionRegistryTest, HandedOutListsAreCopies)
{
    // The counts below need the shared instance to hold no action when this test begins.
    StartupActionRegistry& registry = StartupActionRegistry::Instance();
    int registered = 0;
    // An action that registers another one while the caller iterates its copy.
    registry.AddStartupAction([&](const std::string&) {
        ++registered;
        registry.AddStartupAction([](const std::string&) {});
    });
    const StartupActionRegistry::ActionList copy = registry.GetStartupActions();
    ASSERT_EQ(1u, copy.size());
    for (const auto& action : copy)
    {
        action("app");
    }
    EXPECT_EQ(1, registered);
    EXPECT_EQ(1u, copy.size());
    // The outer action and the empty one it added make two; the copy stayed at one, so the walk
    // did not reach the addition.
    EXPECT_EQ(2u, registry.GetStartupActions().size());
    EXPECT_TRUE(registry.GetShutdownActions().empty());
}
