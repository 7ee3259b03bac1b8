/*
 * Runs the debugger socket on one thread and lets other threads reach it through flags and
 * buffers. open starts threadMain, which adopts a given descriptor or waits for a connect request,
 * then in each pass reads and delivers frames before it writes out m_out. connect and send leave
 * their work under the monitor for a later pass. close raises m_closing, which ends the loop; a
 * later open first waits for that thread to stop.
 */
#include "services/debugger/connection/RemoteDebugger.h"

#include "platform/threads/PlatformSleep.h"

#include <cerrno>
#include <ctime>

namespace services::debugger {

namespace {

constexpr size_t kReadBytes = 65536;
constexpr uint32_t kStartWaitMillis = 2000;

uint64_t threadCpuNow()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// Lowest byte first, whatever the host's byte order or the pointer's alignment: 36 00 00 00 in hex
// reads as 54. The caller must have checked that four bytes are there.
uint32_t loadLE32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

RemoteDebugger::RemoteDebugger()
    : m_thread(platform::ThreadType::DebuggerSocket, platform::TSafeThread::HeapGuard::None)
{
}

RemoteDebugger::~RemoteDebugger()
{
    close();
    // When stop gives up, the join waits as long as it takes, because threadMain uses this
    // object's members until it returns.
    if (!m_thread.stop(kStopMillis))
        m_thread.join();
}

bool RemoteDebugger::open(DebuggerEventQueue* queue, int descriptor)
{
    if (m_thread.isRunning()) {
        if (!m_closing.load())
            return false;
        // The last connection's thread is still ending.
        if (!m_thread.stop(kStopMillis))
            return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        m_threadReady = false;
        m_connectPending = false;
        m_out.clear();
        m_closing = false;
        m_connected = false;
    }
    m_splitter.reset();
    // Set before the thread starts, since an adopted descriptor's connection result is pushed at
    // once and would be dropped without a queue.
    setQueue(queue);
    const bool started = m_thread.start([this, descriptor](platform::TSafeThread& t) { threadMain(t, descriptor); },
                                        "debugger socket");
    if (!started)
        return false;
    std::unique_lock<std::recursive_mutex> lock(m_monitor);
    return m_started.wait_for(lock, std::chrono::milliseconds(kStartWaitMillis), [this] { return m_threadReady; });
}

void RemoteDebugger::connect(const std::string& host, uint16_t port)
{
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    m_connectHost = host;
    m_connectPort = port;
    m_connectPending = true;
}

void RemoteDebugger::send(uint32_t playerId, const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    if (!isOpen())
        return;
    // The preface is three 32-bit words: length, type and id. After a last id of 1, messages for
    // 1, 2, 2, 0 and 2 put a preface before the first 2 only, because player 0 leaves m_lastIdSent
    // alone.
    const uint64_t preface = playerId != 0 && playerId != m_lastIdSent ? 12 : 0;
    // Checked with the preface included and before anything is appended, so a message is queued
    // whole or not at all.
    if (m_out.length() + preface + length > kMaxQueuedBytes) {
        // The debugger stopped reading: end rather than hold without bound.
        close();
        return;
    }
    if (preface) {
        const uint8_t id[4] = { uint8_t(playerId), uint8_t(playerId >> 8), uint8_t(playerId >> 16),
                                uint8_t(playerId >> 24) };
        appendFrame(m_out, kMessageConcerns, id, sizeof id);
        m_lastIdSent = playerId;
    }
    m_out.writeBytes(bytes, length);
}

void RemoteDebugger::close()
{
    // Raised before m_connecting is read, while connectNow sets m_connecting before it reads
    // m_closing. Whichever runs first, at least one side sees the other's flag.
    m_closing = true;
    // A connect in progress on the socket thread is aborted and woken (that
    // thread then closes the socket); otherwise the thread closes it at its
    // next pass, so no descriptor is closed under its reads.
    if (m_connecting.load())
        m_socket.close();
}

// pushEvent holds the queue mutex for the whole push, so once this returns no push into the former
// queue is still running.
void RemoteDebugger::setQueue(DebuggerEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    std::lock_guard<std::mutex> queueLock(m_queueMutex);
    m_queue = queue;
}

uint64_t RemoteDebugger::unsentBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    return m_out.length();
}

void RemoteDebugger::pushEvent(DebuggerEvent event)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue)
        m_queue->push(std::move(event));
}

// The frame starts with its 32-bit type, so message 54 needs 8 bytes to carry an id, and a frame
// under 4 bytes is queued without a type check. Call it with no lock held: the switch takes the
// registry's mutex, which comes first in the lock order.
void RemoteDebugger::deliverFrame(const uint8_t* frame, size_t size)
{
    // Switched before the frame is queued: it goes to the new player.
    if (size >= 4 && loadLE32(frame) == kMessagePlayer && m_switch)
        m_switch(size >= 8 ? loadLE32(frame + 4) : 0);
    pushEvent(DebuggerEvent::message(frame, size));
}

bool RemoteDebugger::connectNow()
{
    std::string host;
    uint16_t port;
    {
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        host = m_connectHost;
        port = m_connectPort;
        m_connectPending = false;
    }
    m_socket.setAborted(false);
    m_connecting = true;
    bool connected = !m_closing.load() && m_socket.connect(host, port, false);
    m_connecting = false;
    // m_closing is read again because a close may have come during the attempt. Non-blocking mode
    // is required: readAvailable may read again with nothing left, and writeQueued writes while
    // holding the monitor.
    connected = connected && !m_closing.load() && m_socket.setNonBlocking();
    if (!connected)
        m_socket.close();
    m_connected = connected;
    pushEvent(DebuggerEvent::connectResult(!connected));
    return connected;
}

bool RemoteDebugger::readAvailable()
{
    uint8_t bytes[kReadBytes];
    for (;;) {
        const long n = m_socket.read(bytes, sizeof bytes);
        if (n == 0)
            return false;   // the debugger closed its end
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (!m_splitter.receive(bytes, size_t(n), [this](const uint8_t* f, size_t s) { deliverFrame(f, s); }))
            return false;
        // A full buffer may mean that more is waiting, a short read ends the pass: 70000 waiting
        // bytes can come as 65536 and then 4464.
        if (size_t(n) < sizeof bytes)
            return true;
    }
}

bool RemoteDebugger::writeQueued()
{
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    while (m_out.length() > 0) {
        const long n = m_socket.write(m_out.data(), size_t(m_out.length()));
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // The socket may take only part. Of 1000 bytes with 600 accepted, the other 400 stay at
        // the front and go first next time.
        m_out.consume(uint64_t(n));
    }
    return true;
}

void RemoteDebugger::threadMain(platform::TSafeThread& thread, int descriptor)
{
    const uint64_t cpuStart = threadCpuNow();
    if (descriptor >= 0) {
        m_socket.adopt(descriptor);
        m_connected = m_socket.setNonBlocking();
        pushEvent(DebuggerEvent::connectResult(!m_connected.load()));
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        m_threadReady = true;
    }
    m_started.notify_all();

    // An adopted descriptor that cannot be used ends the thread at once.
    bool live = descriptor < 0 || m_connected.load();
    while (live && !thread.stopRequested() && !m_closing.load()) {
        bool pending;
        {
            std::lock_guard<std::recursive_mutex> lock(m_monitor);
            pending = m_connectPending;
        }
        if (pending && !m_connected.load()) {
            live = connectNow();
            if (!live)
                break;
        }
        if (m_connected.load())
            live = readAvailable() && writeQueued();
        m_threadCpuNanos = threadCpuNow() - cpuStart;
        if (live)
            platform::sleepMillis(kPollMillis);
    }
    if (m_connected.load()) {
        // What was queued before a close from this side still goes out.
        if (live)
            writeQueued();
        // Cleared before the event is pushed, so a player that handles the closed event already
        // finds isOpen false.
        m_connected = false;
        pushEvent(DebuggerEvent::closed());
    }
    m_socket.close();
    // Also set when the debugger ended the connection, so that open waits for this thread to
    // finish instead of refusing.
    m_closing = true;
    m_threadCpuNanos = threadCpuNow() - cpuStart;
}

} // namespace services::debugger
