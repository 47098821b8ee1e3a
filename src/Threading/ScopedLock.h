#pragma once

#include "Threading/ILockable.h"

#include <boost/noncopyable.hpp>

namespace Torvex { namespace Threading {

// Holds a lock for the lifetime of the guard, so an exception leaving the scope releases it.
class ScopedLock : private boost::noncopyable
{
public:
    explicit ScopedLock(ILockable& lockable) : lockable_(lockable) { lockable_.Lock(); }
    ~ScopedLock() { lockable_.Unlock(); }

private:
    ILockable& lockable_;
};

}} // namespace Torvex::Threading
