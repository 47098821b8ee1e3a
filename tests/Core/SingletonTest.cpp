/*
 * Checks when singletons are created, retried after a failure and destroyed, both for one instance
 * per process and for one per thread. Creators written for the tests count their calls and can
 * wait or throw, which forces the overlaps that concurrent callers would otherwise meet only by
 * luck. The order of destruction at exit is read from a child process, since it happens after
 * main. The counters and singletons last as long as the process, so the tests of failing creators
 * cannot be repeated within one run.
 */
#include "Support/BuildFile.h"
#include "Support/RunChild.h"
#include "Core/Singleton.h"
#include "Core/ThreadLocalSingleton.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Torvex::Core::CreationPolicyNew;
using Torvex::Core::LifetimePolicyAtExit;
using Torvex::Core::Singleton;
using Torvex::Core::ThreadLocalSingleton;

namespace {

// The creators below wait for this many callers, so each thread has to count itself before it asks
// for the instance.
constexpr int Callers = 8;

// Starts `Callers` threads that all run `call` as close together as possible.
template <class Call>
void RunTogether(Call call)
{
    // Holds back the threads that are already running until the last one has been started.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < Callers; ++i)
    {
        threads.emplace_back([&, i] {
            while (!go.load())
            {
                std::this_thread::yield();
            }
            call(i);
        });
    }
    go = true;
    for (std::thread& thread : threads)
    {
        // The threads use `go` and `call` by reference, so they must end before this function
        // returns. Callers may then read the results without locks.
        thread.join();
    }
}

// ---- once-only creation under concurrent first calls

std::atomic<int> racedCreations{0};
// Raised by each caller just before Instance(). If it were raised afterwards, the constructor
// would wait forever for callers that are themselves waiting for it.
std::atomic<int> racedCallersStarted{0};

class Raced;
// The creator is a template argument of its singleton's base class, so it has to be declared
// first; Create() is defined once the class is complete.
struct RacedCreator
{
    static Raced* Create();
};

class Raced : public Singleton<Raced, RacedCreator, LifetimePolicyAtExit<Raced>>
{
public:
    Raced()
    {
        // Finish only once every caller is on its way into Instance(), so the others arrive while
        // the creation is still running.
        while (racedCallersStarted.load() < Callers)
        {
            std::this_thread::yield();
        }
        // Set last, so a caller that reads false was given the instance before its constructor had
        // finished.
        complete = true;
    }
    bool complete = false;
};

Raced* RacedCreator::Create()
{
    // Counted before construction, so a second creation shows up even if its instance is later
    // dropped.
    ++racedCreations;
    return new Raced();
}

// ---- retry after a throwing creator

std::atomic<int> flakyAttempts{0};

class Flaky;
struct FlakyCreator
{
    static Flaky* Create();
};

class Flaky : public Singleton<Flaky, FlakyCreator, LifetimePolicyAtExit<Flaky>>
{
};

// The increment yields the new count: attempt 1 throws, attempt 2 succeeds.
Flaky* FlakyCreator::Create()
{
    if (++flakyAttempts == 1)
    {
        throw std::runtime_error("first creation fails");
    }
    return new Flaky();
}

// ---- waiting callers after a throwing creator

std::atomic<int> contestedAttempts{0};
// Works as the count for Raced does, but is waited for in the creator, before it throws.
std::atomic<int> contestedCallersStarted{0};

class Contested;
struct ContestedCreator
{
    static Contested* Create();
};

class Contested : public Singleton<Contested, ContestedCreator, LifetimePolicyAtExit<Contested>>
{
};

// The first attempt fails only once every caller has announced itself, so the others are likely to
// be waiting in Instance() at that moment. One of them has to make the second attempt.
Contested* ContestedCreator::Create()
{
    if (++contestedAttempts == 1)
    {
        while (contestedCallersStarted.load() < Callers)
        {
            std::this_thread::yield();
        }
        throw std::runtime_error("first creation fails");
    }
    return new Contested();
}

// ---- thread-local instances

std::mutex perThreadLock;
// Addresses of destroyed instances. They are only compared, never followed.
std::set<const void*> perThreadDeleted;
std::atomic<int> perThreadLive{0};

// Counts live instances and records each destroyed one. The destructors run on threads that end at
// about the same time, hence the lock around the set.
class PerThread : public ThreadLocalSingleton<PerThread>
{
public:
    PerThread() { ++perThreadLive; }
    ~PerThread() override
    {
        --perThreadLive;
        std::lock_guard<std::mutex> guard(perThreadLock);
        perThreadDeleted.insert(this);
    }
};

std::atomic<int> localAttempts{0};

class LocalFlaky;
// Fails once in the whole process, not once per thread, as the counter is shared. The test
// therefore uses a single thread.
struct LocalFlakyCreator
{
    static LocalFlaky* Create();
};

class LocalFlaky : public ThreadLocalSingleton<LocalFlaky, LocalFlakyCreator>
{
};

LocalFlaky* LocalFlakyCreator::Create()
{
    if (++localAttempts == 1)
    {
        throw std::runtime_error("first creation fails");
    }
    return new LocalFlaky();
}

} // namespace

TEST(SingletonTest, ThreadedConcurrentFirstCallsCreateOnce)
{
    std::vector<Raced*> seen(Callers, nullptr);
    std::vector<int> complete(Callers, 0);  // not vector<bool>: each thread writes its own element
    RunTogether([&](int i) {
        ++racedCallersStarted;
        Raced& instance = Raced::Instance();
        // Each thread writes only the element of its own index, so the vectors need no lock.
        seen[static_cast<std::size_t>(i)] = &instance;
        complete[static_cast<std::size_t>(i)] = instance.complete;
    });
    EXPECT_EQ(1, racedCreations.load());
    for (int i = 0; i < Callers; ++i)
    {
        EXPECT_EQ(seen[0], seen[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(complete[static_cast<std::size_t>(i)]) << "caller " << i << " saw a half-built instance";
    }
}

// A failed creation must leave nothing behind that blocks the next one. The third call finds the
// instance, so the attempts stay at 2.
TEST(SingletonTest, ThrowingCreatorIsRetriedByTheNextCall)
{
    EXPECT_THROW(Flaky::Instance(), std::runtime_error);
    Flaky* first = &Flaky::Instance();
    EXPECT_EQ(first, &Flaky::Instance());
    EXPECT_EQ(2, flakyAttempts.load());
}

TEST(SingletonTest, ThreadedWaitingCallersRetryAfterAThrowingCreator)
{
    std::atomic<int> failures{0};
    std::vector<Contested*> seen(Callers, nullptr);
    RunTogether([&](int i) {
        ++contestedCallersStarted;
        try
        {
            seen[static_cast<std::size_t>(i)] = &Contested::Instance();
        }
        catch (const std::runtime_error&)
        {
            ++failures;
        }
    });
    // The exception reaches only the caller whose attempt failed. The waiting ones try again
    // instead of sharing it, and a single second attempt serves them all.
    EXPECT_EQ(1, failures.load());
    EXPECT_EQ(2, contestedAttempts.load());
    std::set<Contested*> distinct(seen.begin(), seen.end());
    // The failed caller's element is still null and is no instance.
    distinct.erase(nullptr);
    // Stops the test here if the set is empty, since the next line follows its first element.
    ASSERT_EQ(1u, distinct.size());
    EXPECT_EQ(*distinct.begin(), &Contested::Instance());
}

TEST(SingletonTest, DestroyedAtExitInReverseOrderOfCreation)
{
    // The helper creates First (whose constructor obtains Second), then Third, and reports from
    // the destructors, which run after main has returned.
    const Torvex::Test::ChildResult result = Torvex::Test::RunChild(Torvex::Test::BuildFile(QUORVEL_SINGLETON_EXIT_HELPER), {});
    EXPECT_EQ(0, result.exitCode);
    // Lines as the platform's text streams end them.
    std::string output = result.output;
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    // Second is complete before First, because First's constructor asks for it. Reversed, First
    // goes before Second and can still use it in its destructor.
    EXPECT_EQ("created Second\n"
              "created First\n"
              "created Third\n"
              "main returned\n"
              "destroyed Third\n"
              "destroyed First, Second alive\n"
              "destroyed Second\n",
              output);
}

TEST(ThreadLocalSingletonTest, ThreadedEachThreadGetsItsOwnInstanceDeletedAtThreadEnd)
{
    std::vector<const void*> seen(Callers, nullptr);
    std::vector<int> stable(Callers, 0);
    std::atomic<int> holding{0};
    RunTogether([&](int i) {
        PerThread* instance = &PerThread::Instance();
        seen[static_cast<std::size_t>(i)] = instance;
        // A second call on the same thread must return the same instance.
        stable[static_cast<std::size_t>(i)] = instance == &PerThread::Instance();
        // Keep every thread alive until all hold their instance, so no address can be reused.
        ++holding;
        while (holding.load() < Callers)
        {
            std::this_thread::yield();
        }
    });
    const std::set<const void*> distinct(seen.begin(), seen.end());
    EXPECT_EQ(static_cast<std::size_t>(Callers), distinct.size());
    for (int i = 0; i < Callers; ++i)
    {
        EXPECT_TRUE(stable[static_cast<std::size_t>(i)]);
    }
    // A join returns only after the thread's own thread-local objects are destroyed, so by now the
    // count is back at zero and the set is complete.
    EXPECT_EQ(0, perThreadLive.load());
    std::lock_guard<std::mutex> guard(perThreadLock);
    EXPECT_EQ(distinct, perThreadDeleted);
}

TEST(ThreadLocalSingletonTest, ThreadedThrowingCreatorIsRetriedOnTheSameThread)
{
    // A new thread starts without an instance, and both the failure and the retry happen on it.
    std::thread worker([] {
        EXPECT_THROW(LocalFlaky::Instance(), std::runtime_error);
        LocalFlaky* instance = &LocalFlaky::Instance();
        EXPECT_EQ(instance, &LocalFlaky::Instance());
    });
    worker.join();
    EXPECT_EQ(2, localAttempts.load());
}
