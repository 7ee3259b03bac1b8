#pragma once
// What a debugger connection hands a player: received messages, the
// connection's result and its end, in order. The socket thread pushes, the
// player's thread pops; each player has its own queue.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace services::debugger {

struct DebuggerEvent {
    enum class Kind : uint8_t { Message = 0, Closed = 1, ConnectResult = 2 };
    Kind kind = Kind::Message;
    bool failed = false;          // ConnectResult: false = connected
    std::vector<uint8_t> bytes;   // Message: the type word and payload

    static DebuggerEvent message(const uint8_t* frame, size_t size)
    {
        return { Kind::Message, false, std::vector<uint8_t>(frame, frame + size) };
    }
    static DebuggerEvent closed() { return { Kind::Closed, false, {} }; }
    static DebuggerEvent connectResult(bool failed) { return { Kind::ConnectResult, failed, {} }; }
};

class DebuggerEventQueue {
public:
    void push(DebuggerEvent event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    std::optional<DebuggerEvent> pop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_events.empty())
            return std::nullopt;
        DebuggerEvent event = std::move(m_events.front());
        m_events.pop_front();
        return event;
    }
    size_t size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }
    // Whether a message of 'type' (its frame's type word) waits.
    bool holdsMessage(uint32_t type) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const DebuggerEvent& event : m_events) {
            if (event.kind != DebuggerEvent::Kind::Message || event.bytes.size() < 4)
                continue;
            const uint32_t word = uint32_t(event.bytes[0]) | uint32_t(event.bytes[1]) << 8
                | uint32_t(event.bytes[2]) << 16 | uint32_t(event.bytes[3]) << 24;
            if (word == type)
                return true;
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<DebuggerEvent> m_events;
};

} // namespace services::debugger
