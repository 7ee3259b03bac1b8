/*
 * Moves bytes between the socket or HTTP tunnel and the two halves of the RTMP engine, on two
 * threads. The writer thread first runs the route; its loop then lets the engine fill the send
 * buffer within a pacing budget and flushes it. The reader loop fills the receive buffer and
 * dispatches it under the dispatch lock, and the engine takes the bytes through read. Both loops
 * run until markClosed sets m_closed, which also signals the writer, as it may be sleeping without
 * a time limit.
 */
#include "net/realtime/rtmp/RtmpConnection.h"

#include "base/Clock.h"
#include "media/stream/tags/KmxTag.h"
#include "net/monitor/NetworkMonitor.h"
#include "platform/threads/PlatformSleep.h"

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace qnet {

namespace {

// How long one wait of a stalled flush lasts before it looks at 'closed'
// again; close wakes it at once anyway.
constexpr int kFlushWaitMs = 250;
// Bounds the writer's sleep when the budget is short or spent, since time alone restores it and no
// signal announces that.
constexpr int kPacedWaitMs = 25;
// How long the writer waits for the reader before the tunnel's "/close".
constexpr uint64_t kReaderEndBoundMs = 3000;

// Linux allows 15 characters in a thread name; kThreadName has 13.
void nameThisThread() { pthread_setname_np(pthread_self(), RtmpConnection::kThreadName); }

} // namespace

// The byte and event interfaces are private bases, so the casts to them must be made here, inside
// the class; make_unique could not convert.
RtmpConnection::RtmpConnection(RtmpConnectionOwner* owner, const base::Clock& clock, Settings settings)
    : m_owner(owner)
    , m_clock(clock)
    , m_settings(settings)
    , m_engine(std::make_unique<RtmpProtocolEngine>(clock, static_cast<RtmpByteOutput&>(*this)))
    , m_reader(std::make_unique<RtmpReaderState>(clock, static_cast<RtmpByteInput&>(*this),
          static_cast<RtmpEventSink&>(*this), settings.reader))
    , m_tunnel(std::make_unique<RtmptTunnel>(static_cast<RtmptTunnelOwner&>(*this), clock, settings.tunnel))
{
}

RtmpConnection::RtmpConnection(RtmpConnectionOwner* owner) : RtmpConnection(owner, base::Clock::system(), Settings {}) { }

RtmpConnection::~RtmpConnection()
{
    m_abandoned.store(true, std::memory_order_release);
    close(1);
    // The writer is joined first: the reader starts only once the route, which runs on the writer
    // thread, is open, so m_readerThread is looked at when nothing can start it any more.
    if (m_writerThread.joinable())
        m_writerThread.join();
    if (m_readerThread.joinable())
        m_readerThread.join();
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatchLock);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_orphans.clear();
    }
    std::lock_guard<std::mutex> commands(m_commandLock);
    // Commands still held here were not handed over, so they are deleted with the connection.
    delete m_viaNodeCommand;
    delete m_directCommand;
    m_viaNodeCommand = m_directCommand = nullptr;
    m_owner.store(nullptr, std::memory_order_release);
}

void RtmpConnection::detachOwner()
{
    // Waits for a batch being dispatched, so the owner is not used after.
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatchLock);
    m_owner.store(nullptr, std::memory_order_release);
}

// Takes ownership of both tags and deletes the pair held before, so the two must be distinct
// objects.
void RtmpConnection::setConnectCommands(KmxTag* viaNode, KmxTag* direct)
{
    std::lock_guard<std::mutex> hold(m_commandLock);
    delete m_viaNodeCommand;
    delete m_directCommand;
    m_viaNodeCommand = viaNode;
    m_directCommand = direct;
}

bool RtmpConnection::connect(const std::string& host, int32_t port, RtmpScheme scheme, const RtmpConnectOptions& options)
{
    // One connect per object: the thread stays joinable after it has ended, until the destructor
    // joins it, so a second call returns false.
    if (m_writerThread.joinable() || !isOpen() || !m_writerEvent.isValid())
        return false;
    ConnectJob job { host, port, scheme, options };
    m_proxyType = options.proxyType;
    m_contentType = options.contentType;
    // Set before the thread exists; if the thread set it itself, threadsStopped could report true
    // between its creation and its first step.
    m_writerRunning.store(true, std::memory_order_release);
    try {
        m_writerThread = std::thread([this, job = std::move(job)] {
            nameThisThread();
            openRoute(job);
            m_writerRunning.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        m_writerRunning.store(false, std::memory_order_release);
        markClosed(1);
        return false;
    }
    m_writerEvent.signal();
    return true;
}

// Also true before connect. A thread clears its flag just before it returns, so the destructor's
// join still has to wait for the last instructions.
bool RtmpConnection::threadsStopped() const
{
    return !m_writerRunning.load(std::memory_order_acquire) && !m_readerRunning.load(std::memory_order_acquire);
}

void RtmpConnection::markClosed(uint8_t reason)
{
    {
        std::lock_guard<std::mutex> hold(m_stateLock);
        // The first reason stays: after close(2), the markClosed(1) at the reader's end changes
        // nothing.
        if (m_closed.load(std::memory_order_relaxed) == 0)
            m_closed.store(reason, std::memory_order_release);
    }
    m_writerEvent.signal();
}

void RtmpConnection::noteEstablished()
{
    if (!m_established.load(std::memory_order_acquire) && m_peerHandshakeDone.load(std::memory_order_acquire)
        && m_engine->handshakePhase() == 3)
        m_established.store(true, std::memory_order_release);
}

void RtmpConnection::close(uint8_t reason)
{
    // The mark comes before the channel is closed, so that a thread woken by the shutdown already
    // finds the connection closed.
    if (reason != 0) {
        markClosed(reason);
        // The reader ends at its next step; the writer then closes the session.
        m_tunnel->stop();
    }
    // Shuts the socket down and wakes a flush or a read waiting on it; the
    // threads see 'closed' and end by themselves.
    m_channel.close();
}

const char* RtmpConnection::protocolName() const
{
    switch (tunnelMode()) {
    case kTunnelHttps:
        return "rtmps";
    case kTunnelHttp:
        return "rtmpt";
    default:
        return "rtmp";
    }
}

void RtmpConnection::requestPoll()
{
    {
        std::lock_guard<std::mutex> hold(m_stateLock);
        // The flag is set before the signal; the other way round the writer could drain the
        // signal, see no request and go back to sleep.
        m_pollRequested.store(true, std::memory_order_release);
    }
    m_writerEvent.signal();
}

bool RtmpConnection::permitsTunnelHost(const std::string& host, int32_t port)
{
    RtmpConnectionOwner* told = owner();
    return !told || told->permitsHost(host, port);
}

std::optional<ZpadNode> RtmpConnection::discoveredNode() const
{
    std::lock_guard<std::mutex> hold(m_nodeLock);
    return m_discoveredNode;
}

void RtmpConnection::onNetworkChange(const NetworkMonitor* monitor)
{
    if (RtmpConnectionOwner* told = owner())
        told->postStatus(kNetworkChange, "status");
    if (!isOpen() || m_hostsPeerSession)
        return;
    // Without a peer-to-peer session the local address decides for a
    // direct or proxied socket: one that is unknown, or no longer the
    // device's, ends the connection.
    const int mode = tunnelMode();
    if (mode == kTunnelHttp || mode == kTunnelHttps)
        return;
    const SocketAddress local = m_channel.localAddress();
    // A null monitor counts as an unknown address and closes the connection too.
    if (!local.isValid() || !monitor || !monitor->isLocalAddress(local))
        close(1);
}

size_t RtmpConnection::read(uint8_t* destination, size_t n, bool& more)
{
    // 'n' is limited before it is narrowed to 32 bits, so a huge request cannot wrap to a small
    // one. With 4096 bytes received and 4090 consumed, a request for 11 copies 6 and sets 'more'
    // to false.
    const uint32_t count = std::min<uint32_t>(m_receiveCount - m_receivePosition, uint32_t(std::min<size_t>(n, kReceiveBufferSize)));
    std::memcpy(destination, m_receiveBuffer + m_receivePosition, count);
    m_receivePosition += count;
    more = m_receivePosition < m_receiveCount;
    return count;
}

size_t RtmpConnection::write(const uint8_t* bytes, size_t n)
{
    // May take fewer bytes than offered, or 0 when full: with 4090 of 4096 used, an offer of 128
    // takes 6. The caller has to go by the returned count.
    const uint32_t count = std::min<uint32_t>(m_sendSize - m_sendUsed, uint32_t(std::min<size_t>(n, m_sendSize)));
    std::memcpy(m_sendBuffer + m_sendUsed, bytes, count);
    m_sendUsed += count;
    return count;
}

void RtmpConnection::readerLoop()
{
    nameThisThread();
    const int mode = tunnelMode();
    const bool tunnelled = mode == kTunnelHttp || mode == kTunnelHttps;
    while (isOpen()) {
        long count;
        if (tunnelled) {
            // The responses in the order their requests went; 0: no session.
            count = m_tunnel->receive(m_receiveBuffer, kReceiveBufferSize);
            if (count == 0) {
                platform::sleepMillis(RtmptTunnel::kPollSleepMs);
                continue;
            }
        } else {
            // Waits for input without the channel's lock, so the writer can send meanwhile.
            const int ready = m_channel.waitReady(false, kFlushWaitMs);
            if (ready < 0)
                break;
            if (ready == 0)
                continue;
            count = m_channel.read(m_receiveBuffer, kReceiveBufferSize);
        }
        if (count < 0)
            break;
        // Taken only after the blocking read, so detachOwner waits for a batch in progress but not
        // for a quiet peer. The owner is checked under the lock, and a batch that arrives after
        // detaching is dropped.
        std::lock_guard<std::recursive_mutex> dispatch(m_dispatchLock);
        if (!owner())
            break;
        m_receiveCount = uint32_t(count);
        m_receivePosition = 0;
        dispatchIncoming();
        sched_yield();
        if (!isOpen() || m_reader->stopped())
            break;
    }
    // However the loop ended, the connection is closed here, which ends the writer as well.
    markClosed(1);
    m_reader->clearChunkStreams();
}

void RtmpConnection::waitWriterEvent(int timeoutMs)
{
    pollfd waited { m_writerEvent.readEnd(), POLLIN, 0 };
    // Signals that piled up count as one wake-up, so the writer loop checks all its conditions
    // again after a wait instead of counting signals.
    if (poll(&waited, 1, timeoutMs) > 0)
        while (m_writerEvent.drain()) { }
}

bool RtmpConnection::flush()
{
    m_yieldAfterFlush = true;
    const int mode = tunnelMode();
    if (mode == kTunnelHttp || mode == kTunnelHttps) {
        // The tunnel takes the whole buffer as one request, and the buffer is emptied even when
        // the post fails.
        const bool sent = !isOpen() ? false : m_tunnel->post("/send", m_sendBuffer, m_sendUsed) >= 0;
        m_sendUsed = 0;
        return sent;
    }
    uint32_t sent = 0;
    while (sent < m_sendUsed) {
        if (!isOpen())
            return false;
        const long taken = m_channel.write(m_sendBuffer + sent, m_sendUsed - sent);
        if (taken < 0)
            return false;
        if (taken == 0) {
            // A stalled peer: wait for room (or for close), never spin.
            if (m_channel.waitReady(true, kFlushWaitMs) < 0)
                return false;
            continue;
        }
        // The socket may take part of the buffer: of 4096 bytes it may take 1460, and the next
        // turn offers the other 2636.
        sent += uint32_t(taken);
    }
    m_sendUsed = 0;
    return true;
}

void RtmpConnection::writerLoop()
{
    while (isOpen()) {
        const uint32_t now = uint32_t(m_clock.nowMillis());
        const uint32_t budget = m_pacing.budget(now, m_engine->peerBandwidth());
        // Below the minimum budget nothing is written in this turn, and the writer sleeps for the
        // paced wait instead.
        if (budget >= RtmpWriterPacing::kMinimumBudget && m_sendUsed < m_sendSize) {
            for (;;) {
                bool progress = false;
                // A message is returned when its last chunk is written and is then owned here.
                // 'progress' is separate, as a chunk can be written without completing a message.
                if (KmxTag* sent = m_engine->writeChunks(progress)) {
                    countMessage(1, *sent);
                    delete sent;
                }
                // The budget is compared after the write, so the last one may overshoot it.
                if (!progress || m_sendUsed >= m_sendSize || m_sendUsed > budget)
                    break;
            }
        }
        if (m_sendUsed) {
            m_pacing.flushed(now);
            // Kept because flush sets m_sendUsed to zero. A turn that used up its budget pauses; a
            // smaller one goes straight on to look for more output.
            const uint32_t before = m_sendUsed;
            if (!flush())
                markClosed(1);
            else if (before >= budget)
                waitWriterEvent(kPacedWaitMs);
        } else {
            // With enough budget and nothing to send the wait has no limit, so whatever gives the
            // writer new work must signal m_writerEvent.
            waitWriterEvent(budget < RtmpWriterPacing::kMinimumBudget ? kPacedWaitMs : -1);
        }
        // The exchange clears the request before the poll runs, so one made during the poll is
        // kept for the next turn.
        if (m_pollRequested.exchange(false, std::memory_order_acq_rel) && isOpen() && m_tunnel->idle() < 0) {
            // A failed poll ends the connection and the reader.
            markClosed(1);
            m_tunnel->stop();
        }
        noteEstablished();
        if (m_yieldAfterFlush) {
            m_yieldAfterFlush = false;
            sched_yield();
        }
    }
    m_engine->clearControlQueues();
    endTunnel();
}

void RtmpConnection::endTunnel()
{
    const int mode = tunnelMode();
    if (mode != kTunnelHttp && mode != kTunnelHttps)
        return;
    m_tunnel->stop();
    const uint64_t deadline = base::monotonicMillis() + kReaderEndBoundMs;
    // Waits for the reader to leave the tunnel before the session is closed, but after the 3000 ms
    // bound closes it anyway, so a stuck reader cannot hold the writer thread for good.
    while (m_readerRunning.load(std::memory_order_acquire) && base::monotonicMillis() < deadline) {
        m_tunnel->stop();
        platform::sleepMillis(RtmptTunnel::kPollSleepMs);
    }
    m_tunnel->close();
}

void RtmpConnection::countMessage(int direction, const KmxTag& message)
{
    const uint8_t kind = message.kind();
    // Kinds 8 and 0x28 count as audio, 9 and 0x29 as video, the rest as data. A sent message of
    // kind 9 with 500 bytes adds 1 to messages[1][2] and 500 to bytes[1][2].
    const int slot = (kind == 8 || kind == 0x28) ? 1 : (kind == 9 || kind == 0x29) ? 2 : 0;
    std::lock_guard<std::mutex> hold(m_trafficLock);
    ++m_traffic.messages[direction][slot];
    m_traffic.bytes[direction][slot] += message.dataSize();
}

RtmpConnection::Traffic RtmpConnection::traffic()
{
    std::lock_guard<std::mutex> hold(m_trafficLock);
    return m_traffic;
}

bool reapRetiredRtmpConnections(std::vector<std::unique_ptr<RtmpConnection>>& retired, bool wait, uint32_t boundMs)
{
    const uint64_t deadline = base::monotonicMillis() + boundMs;
    do {
        for (auto it = retired.begin(); it != retired.end();) {
            RtmpConnection& connection = **it;
            if (wait)
                connection.wakeWriter();
            // Erasing runs the destructor, which joins both threads on the caller's thread, so a
            // connection is erased only when they have ended and the joins are short. The others
            // are closed again on each pass.
            if (!connection.threadsStopped()) {
                connection.close(1);
                ++it;
                continue;
            }
            it = retired.erase(it);
        }
        if (retired.empty() || !wait)
            break;
        sched_yield();
        pollfd none {};
        // With no descriptors this is just a sleep of 1 ms between passes.
        poll(&none, 0, 1);
    } while (base::monotonicMillis() < deadline);
    return retired.empty();
}

} // namespace qnet
