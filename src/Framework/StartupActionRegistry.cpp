/*
 * Keeps two separate lists of callbacks, each appended at the back and handed out whole; an action
 * added after a getter has returned is missing from the list that call gave out.
 */
#include "Framework/StartupActionRegistry.h"

namespace Torvex { namespace Framework {

StartupActionRegistry::StartupActionRegistry() = default;

StartupActionRegistry::~StartupActionRegistry() = default;

StartupActionRegistry::ActionList StartupActionRegistry::GetStartupActions() const
{
    return startupActions_;
}

StartupActionRegistry::ActionList StartupActionRegistry::GetShutdownActions() const
{
    return shutdownActions_;
}

void StartupActionRegistry::AddStartupAction(const Action& action)
{
    startupActions_.push_back(action);
}

void StartupActionRegistry::AddShutdownAction(const Action& action)
{
    shutdownActions_.push_back(action);
}

}} // namespace Torvex::Framework
