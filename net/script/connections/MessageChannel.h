#pragma once
// A connection's message transport over a stream socket: each message is
// its type byte, a big-endian u32 length and the body. It stands in for
// the real-time media channel of a NetConnection, which this player does
// not have; a connected socket (a socket pair, or a loopback TCP socket)
// carries whole messages both ways.
//
// Sending writes the whole message, waiting while the socket is full (a
// peer that takes nothing for ten seconds ends the channel).
// Receiving never waits: what has arrived is buffered and whole messages
// are handed out. A message longer than kMaxChannelMessage, a read error
// or the peer's close ends the channel.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

constexpr uint32_t kMaxChannelMessage = 16u << 20;

class MessageChannel {
public:
    // Takes 'fd' (closed by the destructor).
    explicit MessageChannel(int fd);
    ~MessageChannel();
    MessageChannel(const MessageChannel&) = delete;
    MessageChannel& operator=(const MessageChannel&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False (and the channel ended) when it could not be written.
    bool send(uint8_t type, const std::vector<uint8_t>& body);
    // The next whole message that has arrived; false when none has (or the
    // channel has ended: see isOpen).
    bool receive(uint8_t& type, std::vector<uint8_t>& body);

private:
    void end();
    // Reads what has arrived; false at the end.
    bool fill();

    int m_fd;
    std::vector<uint8_t> m_input;
};

} // namespace coreplayer
