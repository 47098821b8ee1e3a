/*
 * Supplies the fork hook, local UTC offset and thread number through POSIX and Linux calls.
 */
#include "Logging/LogLinePrefix.h"
#include "Logging/LogLinePrefixPlatform.h"

#include <stdexcept>

#include <pthread.h>
#include <unistd.h>

namespace Torvex { namespace Logging {

namespace Platform {

bool WatchForkedChildren(void (*onChild)())
{
    // Only the child handler is given; nothing extra runs in the parent.
    return pthread_atfork(nullptr, nullptr, onChild) == 0;
}

} // namespace Platform

long GetLocalOffsetSeconds(std::time_t utcSeconds)
{
    std::tm local{};
    if (localtime_r(&utcSeconds, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    // Seconds east of UTC: one hour ahead gives 3600.
    return local.tm_gmtoff;
}

std::uint64_t GetCurrentThreadNumber()
{
    return static_cast<std::uint64_t>(::gettid());
}

}} // namespace Torvex::Logging
