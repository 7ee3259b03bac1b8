#pragma once
// Helpers for the thread tests: waiting for a condition with a generous
// deadline (a correctness bound, not a speed target) and counting the
// process's threads.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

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

// Starts and joins one thread, then waits until the kernel has reaped it:
// a joined thread can stay listed in /proc/self/task for a moment, which
// would make a count taken right after the join one too high. A sanitizer's
// runtime may also start a thread of its own at the first thread creation.
inline void settleThreadCount()
{
    pid_t tid = 0;
    std::thread([&] { tid = static_cast<pid_t>(syscall(SYS_gettid)); }).join();
    const std::string entry = "/proc/self/task/" + std::to_string(tid);
    eventually([&] { return !std::filesystem::exists(entry); });
}

} // namespace qorex::test
