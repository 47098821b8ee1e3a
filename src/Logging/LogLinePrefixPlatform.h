#pragma once

namespace Torvex { namespace Logging { namespace Platform {

// Calls `onChild` in the child after every fork of this process; false where the platform has
// no fork (nothing to watch) or the call could not be registered.
bool WatchForkedChildren(void (*onChild)());

}}} // namespace Torvex::Logging::Platform
