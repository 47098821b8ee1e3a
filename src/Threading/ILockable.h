#pragma once

#include <boost/noncopyable.hpp>

namespace Torvex { namespace Threading {

// A lock that code can hold by reference without knowing its kind.
class ILockable : private boost::noncopyable
{
public:
    virtual ~ILockable() = default;

    // Blocks until the calling thread holds the lock.
    virtual void Lock() = 0;

    // Releases the lock; the calling thread must hold it.
    virtual void Unlock() = 0;
};

}} // namespace Torvex::Threading
