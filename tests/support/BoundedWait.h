#pragma once
// A test's waits on its own threads (a future, a condition), each for at
// most a bound: when the bound passes the test fails with a message naming
// what it waited for, and the waiter goes on instead of hanging until the
// test's time limit ends the run without saying where.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

namespace qx::test {

// Long enough for a loaded machine (and the sanitizer builds), well below
// the shortest ctest limit of a label.
inline constexpr std::chrono::milliseconds kThreadBound { 30000 };

// Waits for 'future' (a std::future or std::shared_future) to be ready.
template <typename Future>
bool waitReady(const Future& future, const std::string& what, std::chrono::milliseconds bound = kThreadBound)
{
    if (future.wait_for(bound) == std::future_status::ready)
        return true;
    ADD_FAILURE() << "gave up after " << bound.count() << " ms waiting for " << what;
    return false;
}

// Waits on 'changed' with 'lock' held until 'done' holds.
template <typename Predicate>
bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Predicate done,
    const std::string& what, std::chrono::milliseconds bound = kThreadBound)
{
    if (changed.wait_for(lock, bound, done))
        return true;
    ADD_FAILURE() << "gave up after " << bound.count() << " ms waiting for " << what;
    return false;
}

} // namespace qx::test
