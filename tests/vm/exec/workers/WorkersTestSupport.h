#pragma once
// Helpers for the thread tests: waiting for a condition with a generous
// deadline (a correctness bound, not a speed target) and counting the
// process's threads.

#include <chrono>
#include <filesystem>
#include <thread>

namespace qorex::test {

// Polls 'done' until it holds or 'limit' passes; returns its last value.
template<class Predicate>
bool eventually(Predicate&& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline int processThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace qorex::test
