#include "platform/audioqueue/AudioCallLog.h"

#include <mutex>

namespace platform {

namespace {
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}
// A long run submits a buffer every 23 ms; the log keeps the latest lines.
constexpr size_t kMaxLines = 100000;
}

void AudioCallLog::record(std::string line)
{
    std::lock_guard<std::mutex> hold(logMutex());
    auto& lines = logLines();
    if (lines.size() >= kMaxLines)
        lines.erase(lines.begin(), lines.begin() + kMaxLines / 2);
    lines.push_back(std::move(line));
}

std::vector<std::string> AudioCallLog::lines()
{
    std::lock_guard<std::mutex> hold(logMutex());
    return logLines();
}

void AudioCallLog::clear()
{
    std::lock_guard<std::mutex> hold(logMutex());
    logLines().clear();
}

} // namespace platform
