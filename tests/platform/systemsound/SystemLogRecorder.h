#pragma once
// The system log lines written while a recorder lives (it takes the log's
// sink and gives the previous one back).

#include "platform/systemsound/SystemSoundService.h"

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::test {

class LogRecorder {
public:
    LogRecorder()
    {
        m_previous = platform::setSystemLogSink([this](std::string_view line) {
            std::lock_guard hold(m_lock);
            m_lines.emplace_back(line);
        });
    }
    ~LogRecorder() { platform::setSystemLogSink(std::move(m_previous)); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> lines()
    {
        std::lock_guard hold(m_lock);
        return m_lines;
    }
    // The lines so far, which are then forgotten.
    std::vector<std::string> take()
    {
        std::lock_guard hold(m_lock);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    platform::SystemLogSink m_previous;
};

} // namespace platform::test
