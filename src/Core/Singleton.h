#pragma once

#include <boost/noncopyable.hpp>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Torvex { namespace Core {

// Creates the service with a plain new expression.
template <class T>
struct CreationPolicyNew
{
    static T* Create() { return new T(); }
};

// Runs the destruction at normal process exit, in reverse order of scheduling.
template <class T>
struct LifetimePolicyAtExit
{
    static void ScheduleDestruction(void (*destroy)()) { std::atexit(destroy); }
};

// Base of every process-wide service. The instance is created on the first Instance() call,
// once even under concurrent first calls: later callers wait until the creation has finished.
// A throwing creator leaves it uncreated, releases the waiting callers and lets the next call try
// again. Destruction is scheduled only after construction has finished, so a service obtained by
// another service's constructor outlives the service that obtained it. A call that comes after
// the destruction at exit (outside the contract) creates a new instance instead of returning a
// dangling reference.
template <class T, class CreationPolicy = CreationPolicyNew<T>, class LifetimePolicy = LifetimePolicyAtExit<T>>
class Singleton : private boost::noncopyable
{
public:
    static T& Instance()
    {
        T* instance = InstancePointer().load(std::memory_order_acquire);
        if (instance == nullptr)
        {
            // A plain mutex rather than std::call_once: an exception leaving the creation must
            // release the waiting callers on every platform and under every sanitizer, and a
            // lock guard guarantees that. std::mutex needs no destruction, so it is usable from
            // exit handlers too.
            std::lock_guard<std::mutex> guard(CreationLock());
            instance = InstancePointer().load(std::memory_order_relaxed);
            if (instance == nullptr)
            {
                instance = CreationPolicy::Create();
                LifetimePolicy::ScheduleDestruction(&Singleton::DestroyInstance);
                InstancePointer().store(instance, std::memory_order_release);
            }
        }
        return *instance;
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;

private:
    static void DestroyInstance()
    {
        T* instance = nullptr;
        {
            std::lock_guard<std::mutex> guard(CreationLock());
            instance = InstancePointer().exchange(nullptr, std::memory_order_acq_rel);
        }
        delete instance;
    }

    static std::atomic<T*>& InstancePointer()
    {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }

    static std::mutex& CreationLock()
    {
        static std::mutex lock;
        return lock;
    }
};

}} // namespace Torvex::Core
