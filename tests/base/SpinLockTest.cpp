/*
 * Checks a spin lock by its own calls, through std::lock_guard from several threads, and through
 * its scoped holder. The lock is not recursive: a second try_lock fails even for the thread that
 * holds it.
 */
#include "base/SpinLock.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using base::SpinLock;

TEST(SpinLock, TryLockFailsWhileHeld)
{
    SpinLock lock;
    EXPECT_TRUE(lock.try_lock());
    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    EXPECT_FALSE(lock.isLocked());
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(SpinLock, MutualExclusionUnderContention)
{
    // A non-atomic read-modify-write split in two steps: any overlap loses an
    // increment, so the exact total proves exclusion.
    SpinLock lock;
    // volatile makes each pass do a real load and a real store, so the compiler cannot fold the
    // loop into one addition.
    volatile long counter = 0;
    constexpr int kThreads = 8, kIterations = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIterations; ++i) {
                std::lock_guard guard(lock);
                long v = counter;
                counter = v + 1;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kIterations);
}

TEST(SpinLock, HolderAcceptsNull)
{
    SpinLock lock;
    {
        base::SpinLockHolder hold(lock);
        EXPECT_TRUE(lock.isLocked());
        // A holder of null locks nothing. It is destroyed before the first holder, whose release
        // is what frees the lock.
        base::SpinLockHolder none(nullptr);
    }
    EXPECT_FALSE(lock.isLocked());
}
