#pragma once
// The record of every call made to the audio queue and audio session
// stand-ins, one line each ("AudioQueueEnqueueBuffer 1 128"), kept for
// tests and for the trace of a run. Thread-safe.

#include <string>
#include <vector>

namespace platform {

class AudioCallLog {
public:
    static void record(std::string line);
    static std::vector<std::string> lines();
    static void clear();
};

} // namespace platform
