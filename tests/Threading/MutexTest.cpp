/*
 * Checks that ScopedLock holds a lock for exactly its scope, also when an exception ends it, and
 * that Mutex keeps threads apart. One test counts under contention, one watches the depth through
 * a counting wrapper, and one takes the lock from a second thread after an exception.
 */
#include "Threading/Mutex.h"
#include "Threading/ScopedLock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using Torvex::Threading::ILockable;
using Torvex::Threading::Mutex;
using Torvex::Threading::ScopedLock;

namespace {

// Passes calls on to a real Mutex and counts how deep the lock is held.
class CountingLockable : public ILockable
{
public:
    void Lock() override
    {
        inner_.Lock();
        // Changed only while the inner lock is held, here after taking it and in Unlock before
        // giving it up, so the plain int needs no lock of its own.
        ++depth_;
    }
    void Unlock() override
    {
        --depth_;
        inner_.Unlock();
    }
    int Depth() const { return depth_; }

private:
    Mutex inner_;
    int depth_ = 0;
};

} // namespace

TEST(MutexTest, ThreadedIncrementsUnderScopedLockAreNotLost)
{
    constexpr int Threads = 4;
    constexpr long Increments = 250000;
    Mutex mutex;
    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
    {
        workers.emplace_back([&] {
            for (long i = 0; i < Increments; ++i)
            {
                ScopedLock guard(mutex);
                // A read, an add and a write: without the lock two threads could read the same
                // value and one increment would vanish.
                ++counter;
            }
        });
    }
    for (std::thread& worker : workers)
    {
        // The workers use locals by reference, so they must end before the total, 4 * 250000 =
        // 1000000, is read and the locals go.
        worker.join();
    }
    EXPECT_EQ(Threads * Increments, counter);
}

TEST(MutexTest, ExceptionLeavingTheScopeReleasesTheLock)
{
    CountingLockable lockable;
    EXPECT_THROW(
        {
            ScopedLock guard(lockable);
            EXPECT_EQ(1, lockable.Depth());
            throw std::runtime_error("leaves the scope");
        },
        std::runtime_error);
    ASSERT_EQ(0, lockable.Depth());
    // Taken again without deadlock: the non-recursive mutex really is free.
    ScopedLock again(lockable);
    EXPECT_EQ(1, lockable.Depth());
}

TEST(MutexTest, ThreadedLockReleasedByAnExceptionIsTakenByAnotherThread)
{
    Mutex mutex;
    try
    {
        ScopedLock guard(mutex);
        throw std::runtime_error("leaves the scope");
    }
    catch (const std::runtime_error&)
    {
    }
    bool taken = false;
    std::thread other([&] {
        ScopedLock guard(mutex);
        taken = true;
    });
    // Orders the write to `taken` before the read below. A lock still held would show as a hang
    // here, not as a failed check.
    other.join();
    EXPECT_TRUE(taken);
}
