#pragma once

#include "Threading/ILockable.h"

#include <memory>

namespace boost { class mutex; }

namespace Torvex { namespace Threading {

// Non-recursive mutual exclusion: a thread must not lock a Mutex it already holds.
class Mutex : public ILockable
{
public:
    Mutex();
    ~Mutex() override;

    void Lock() override;
    void Unlock() override;

private:
    std::unique_ptr<boost::mutex> mutex_;
};

}} // namespace Torvex::Threading
