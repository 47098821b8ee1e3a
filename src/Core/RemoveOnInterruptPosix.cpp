#include "Core/RemoveOnInterrupt.h"

#include <array>
#include <atomic>
#include <csignal>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace Torvex { namespace Core {

namespace {

constexpr std::array<int, 3> Interruptions = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: a path that stays in place while it is published.
std::string watchedFile;
std::atomic<const char*> watchedPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads the path without a lock");

std::array<struct sigaction, Interruptions.size()> previousActions{};
std::array<bool, Interruptions.size()> installed{};

sigset_t InterruptionSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int interruption : Interruptions)
    {
        sigaddset(&set, interruption);
    }
    return set;
}

// Only calls that are safe in a handler: unlink, sigaction, raise. The raised signal is delivered
// as the handler returns, with the default action, which ends the process by it.
extern "C" void OnInterruption(int interruption)
{
    const char* path = watchedPath.load();
    if (path != nullptr)
    {
        ::unlink(path);
    }
    struct sigaction defaultAction
    {
    };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(interruption, &defaultAction, nullptr);
    ::raise(interruption);
}

} // namespace

RemoveOnInterrupt::RemoveOnInterrupt()
{
    struct sigaction action
    {
    };
    action.sa_handler = &OnInterruption;
    // A second interruption waits for the first one's removal.
    action.sa_mask = InterruptionSet();
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Interruptions.size(); ++i)
    {
        installed[i] = false;
        // Ignored (`nohup`, a background job): the run was meant to go on, and it does.
        if (::sigaction(Interruptions[i], nullptr, &previousActions[i]) != 0 ||
            previousActions[i].sa_handler == SIG_IGN)
        {
            continue;
        }
        installed[i] = ::sigaction(Interruptions[i], &action, nullptr) == 0;
    }
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    Clear();
    for (std::size_t i = 0; i < Interruptions.size(); ++i)
    {
        if (installed[i])
        {
            ::sigaction(Interruptions[i], &previousActions[i], nullptr);
        }
    }
}

void RemoveOnInterrupt::Watch(const std::function<boost::filesystem::path()>& make)
{
    const sigset_t interruptions = InterruptionSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &interruptions, &previous);
    try
    {
        const boost::filesystem::path file = make();
        if (!file.empty())
        {
            watchedPath.store(nullptr);
            watchedFile = file.string();
            watchedPath.store(watchedFile.c_str());
        }
    }
    catch (...)
    {
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void RemoveOnInterrupt::Clear()
{
    watchedPath.store(nullptr);
}

}} // namespace Torvex::Core
