#pragma once

#include "Core/Singleton.h"

#include <deque>
#include <functional>
#include <string>

namespace Torvex { namespace Framework {

// The actions the runner calls before the application parses its arguments and after it has
// finished, in registration order. Registration belongs to start-up on the main thread, so
// there is no lock.
class StartupActionRegistry
    : public Core::Singleton<StartupActionRegistry, Core::CreationPolicyNew<StartupActionRegistry>,
                       Core::LifetimePolicyAtExit<StartupActionRegistry>>
{
public:
    // Called with the application's name.
    using Action = std::function<void(const std::string&)>;
    using ActionList = std::deque<Action>;

    StartupActionRegistry();
    ~StartupActionRegistry() override;

    // Copies, so that an action may register further actions while the caller iterates.
    ActionList GetStartupActions() const;
    ActionList GetShutdownActions() const;

    void AddStartupAction(const Action& action);
    void AddShutdownAction(const Action& action);

private:
    ActionList startupActions_;
    ActionList shutdownActions_;
};

}} // namespace Torvex::Framework
