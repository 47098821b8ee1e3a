#pragma once

#include "Core/Singleton.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/tss.hpp>

#include <memory>

namespace Torvex { namespace Core {

// One instance per thread, deleted through its virtual destructor when the thread ends.
template <class T, class CreationPolicy = CreationPolicyNew<T>>
class ThreadLocalSingleton : private boost::noncopyable
{
public:
    static T& Instance()
    {
        boost::thread_specific_ptr<T>& slot = Slot();
        T* instance = slot.get();
        if (instance == nullptr)
        {
            // Owned here until the slot holds it, in case storing it fails.
            std::unique_ptr<T> created(CreationPolicy::Create());
            slot.reset(created.get());
            instance = created.release();
        }
        return *instance;
    }

protected:
    ThreadLocalSingleton() = default;
    virtual ~ThreadLocalSingleton() = default;

private:
    static boost::thread_specific_ptr<T>& Slot()
    {
        // Never destroyed: threads that end after static destruction still find the slot.
        static boost::thread_specific_ptr<T>* slot = new boost::thread_specific_ptr<T>();
        return *slot;
    }
};

}} // namespace Torvex::Core
