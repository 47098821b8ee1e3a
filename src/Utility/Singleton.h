#pragma once

#include <boost/noncopyable.hpp>

#include <cstdlib>
#include <mutex>

namespace Torvex { namespace Utility {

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
// once even under concurrent first calls; a throwing creator leaves it uncreated so that the
// next call tries again. Destruction is scheduled only after construction has finished, so a
// service obtained by another service's constructor outlives the service that obtained it.
template <class T, class CreationPolicy = CreationPolicyNew<T>, class LifetimePolicy = LifetimePolicyAtExit<T>>
class Singleton : private boost::noncopyable
{
public:
    static T& Instance()
    {
        // std::call_once resets its flag when the callable throws, which gives the retry rule.
        std::call_once(OnceFlag(), &Singleton::CreateInstance);
        return *InstancePointer();
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;

private:
    static void CreateInstance()
    {
        InstancePointer() = CreationPolicy::Create();
        LifetimePolicy::ScheduleDestruction(&Singleton::DestroyInstance);
    }

    static void DestroyInstance()
    {
        T* instance = InstancePointer();
        InstancePointer() = nullptr;
        delete instance;
    }

    static T*& InstancePointer()
    {
        static T* instance = nullptr;
        return instance;
    }

    static std::once_flag& OnceFlag()
    {
        static std::once_flag flag;
        return flag;
    }
};

}} // namespace Torvex::Utility
