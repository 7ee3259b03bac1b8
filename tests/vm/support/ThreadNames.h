#pragma once
// The process's threads by name, as the kernel reports them.

#include <filesystem>
#include <fstream>
#include <string>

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

} // namespace qorex::test
