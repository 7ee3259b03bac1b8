#pragma once
// The one TCP connection to the debugger that a root player and its workers
// share. A socket thread (type 110) owns the socket: it connects, reads
// every millisecond, cuts the bytes into frames (FrameSplitter) and pushes
// them into the queue of the player the debugger addresses, and writes what
// the players queued for sending. Players never touch the socket.
//
// Message 54 (address another player) is acted on by the socket thread as
// soon as its frame is cut, through the player switch, so it and every
// later frame go to the new player's queue; events queued before stay.
// Sending: a message for a player id other than the last one sent is first
// preceded by the 12-byte frame {4, 62, id}; both are queued under the
// monitor, so no other player's message comes between them.
//
// Locks, in this order only: the player registry's (the switch), the
// monitor (the socket's state, the outgoing bytes, the last id), the queue
// pointer's. The socket thread calls the switch holding none of them.
// Outside input is bounded: a frame past the splitter's cap, or more than
// kMaxQueuedBytes waiting to go out (a debugger that stopped reading),
// closes the connection.

#include "legacy/formats/ByteBuffer.h"
#include "net/sockets/BSDSocket.h"
#include "platform/threads/TSafeThread.h"
#include "services/debugger/connection/DebuggerEventQueue.h"
#include "services/debugger/protocol/DebuggerFrames.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace services::debugger {



class RemoteDebugger {
public:
    static constexpr uint16_t kDebuggerPort = 7935;
    static constexpr uint64_t kMaxQueuedBytes = 16u << 20;
    static constexpr uint32_t kPollMillis = 1;
    static constexpr uint32_t kStopMillis = 2000;
    static constexpr uint32_t kMessagePlayer = 54;   // debugger → player: address another player
    static constexpr uint32_t kMessageConcerns = 62;   // player → debugger: what follows concerns this player

    // Runs on the socket thread for message 54 with its player id (0 when
    // the payload has none).
    using PlayerSwitch = std::function<void(uint32_t playerId)>;

    RemoteDebugger();
    // Closes the connection and stops the thread (at most kStopMillis).
    ~RemoteDebugger();
    RemoteDebugger(const RemoteDebugger&) = delete;
    RemoteDebugger& operator=(const RemoteDebugger&) = delete;

    void setPlayerSwitch(PlayerSwitch playerSwitch) { m_switch = std::move(playerSwitch); }

    // Starts the socket thread with 'queue' to push into: descriptor -1 for
    // a client socket (connect() then connects it), else an accepted
    // connection, whose successful connection result is queued at once.
    // False when a connection is already open or the thread cannot start.
    bool open(DebuggerEventQueue* queue, int descriptor);
    // Connects on the socket thread; the result arrives as a ConnectResult.
    void connect(const std::string& host, uint16_t port);
    // Queues one whole message (frames) from player 'playerId' (0: no
    // preface); dropped unless connected.
    void send(uint32_t playerId, const uint8_t* bytes, size_t length);
    // Connected and not closing.
    bool isOpen() const { return m_connected.load() && !m_closing.load(); }
    // Ends the connection: the thread closes the socket and stops; a
    // closed event is queued when it was connected.
    void close();
    // The queue later frames go to (null: they are dropped).
    void setQueue(DebuggerEventQueue* queue);

    // The socket thread's CPU time so far, in nanoseconds.
    uint64_t threadCpuNanos() const { return m_threadCpuNanos.load(); }
    // Bytes queued to send and not yet written.
    uint64_t unsentBytes() const;

private:
    void threadMain(platform::TSafeThread& thread, int descriptor);
    bool connectNow();
    // Reads what is there; false when the connection ended or must end.
    bool readAvailable();
    bool writeQueued();
    void pushEvent(DebuggerEvent event);
    void deliverFrame(const uint8_t* frame, size_t size);

    PlayerSwitch m_switch;
    platform::TSafeThread m_thread;
    qnet::BSDSocket m_socket;
    FrameSplitter m_splitter;

    // The monitor.
    mutable std::recursive_mutex m_monitor;
    std::condition_variable_any m_started;
    bool m_threadReady = false;
    std::string m_connectHost;
    uint16_t m_connectPort = 0;
    bool m_connectPending = false;
    legacy::ByteBuffer m_out;
    uint32_t m_lastIdSent = 0;

    std::mutex m_queueMutex;
    DebuggerEventQueue* m_queue = nullptr;

    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_closing { false };
    std::atomic<bool> m_connecting { false };   // the socket thread is inside connect
    std::atomic<uint64_t> m_threadCpuNanos { 0 };
};

} // namespace services::debugger
