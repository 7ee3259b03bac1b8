#pragma once
// The process's threads by name, as the kernel reports them.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace qorex::test {

inline int threadsNamed(const std::string& name)
{
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

// The count once it reaches 'expected', or the last count after a generous
// deadline: a joined thread can stay listed for a moment after its join.
inline int threadsNamedOnceSettled(const std::string& name, int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int count = threadsNamed(name);
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadsNamed(name);
    }
    return count;
}

} // namespace qorex::test
