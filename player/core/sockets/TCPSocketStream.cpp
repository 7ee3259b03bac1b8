/*
 * Connects TCP sockets on a detached thread and serves them by polling on the main thread. connect
 * and connectAddress go through startConnect, whose thread works on the Shared block and publishes
 * a result; poll turns that result into state changes. Once connected, a poll checks for errors,
 * flushes output and hands at most one read to onData. servicePlayerSockets walks a player's
 * streams and polls their sockets. The Shared block is reference-counted because the thread may
 * outlive the stream.
 */
#include "player/core/sockets/TCPSocketStream.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/services/ScriptTime.h"

#include <pthread.h>
#include <vector>

namespace coreplayer {

// What the connect thread and the stream share. The thread writes the
// address and the socket's own fields, then 'result' (release); the main
// thread reads 'result' (acquire) before anything else.
struct TCPSocketStream::Shared {
    qnet::BSDSocket socket;
    qnet::SocketAddress address;
    std::string host;
    int32_t port = 0;
    bool byAddress = false;
    // -1 none, 0 failed, 3 connected.
    std::atomic<int32_t> result { -1 };
    std::atomic<bool> running { false };
    AfterConnect afterConnect;
};

namespace {

constexpr size_t kConnectStackBytes = 256 * 1024;

// The thread's argument. The reference in keep holds alive what block points to, even after the
// stream has been destroyed.
struct ConnectJob {
    std::shared_ptr<void> keep;
    void (*body)(void*);
    void* block;
};

void* connectEntry(void* argument)
{
    // Takes ownership of the job, so its reference to the shared block is dropped when the
    // thread's work is done.
    std::unique_ptr<ConnectJob> job(static_cast<ConnectJob*>(argument));
    job->body(job->block);
    return nullptr;
}

} // namespace

TCPSocketStream::TCPSocketStream(CorePlayer* player)
    : ASyncStream(player, kClosed)
    , m_shared(std::make_shared<Shared>())
{
}

// Takes over a descriptor that is already connected: no connect thread runs, and the first poll
// goes straight to the connected steps.
TCPSocketStream::TCPSocketStream(CorePlayer* player, int descriptor)
    : ASyncStream(player, kConnected)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->socket.adopt(descriptor);
    m_shared->socket.setNonBlocking();
    m_shared->address = m_shared->socket.peerAddress();
}

TCPSocketStream::~TCPSocketStream()
{
    // A connect in progress is woken and closes its own descriptor; its
    // thread lets the shared block go when it returns.
    m_shared->socket.setAborted(true);
    m_shared->socket.close();
}

qnet::BSDSocket& TCPSocketStream::socket() { return m_shared->socket; }

const qnet::SocketAddress* TCPSocketStream::getAddress() const { return &m_shared->address; }

bool TCPSocketStream::connectRunning() const { return m_shared->running.load(std::memory_order_acquire); }

bool TCPSocketStream::connect(const std::string& host, int32_t port)
{
    if (state() != kClosed)
        return false;
    m_host = host;
    m_port = port;
    setState(kResolving, false);
    return startConnect(false);
}

bool TCPSocketStream::connectAddress(const qnet::SocketAddress& address, const std::string& host, int32_t port)
{
    m_host = host;
    m_port = port;
    m_shared->address = address;
    setState(kConnecting, false);
    return startConnect(true);
}

// Returns false only while an earlier connect thread is still running. Other failures, even that
// of creating the thread, reach the owner through poll as a closed result.
bool TCPSocketStream::startConnect(bool byAddress)
{
    Shared& shared = *m_shared;
    if (shared.running.load(std::memory_order_acquire))
        return false;
    shared.host = m_host;
    shared.port = m_port;
    shared.byAddress = byAddress;
    shared.result.store(-1, std::memory_order_relaxed);
    // close() leaves the socket marked as aborted, so the mark has to be cleared before a new
    // attempt.
    shared.socket.setAborted(false);
    m_connectStartMs = player() ? player()->clock().nowMs() : 0;
    m_connectStarted = true;
    // Raised before the thread exists, because the thread lowers it and may finish at once.
    shared.running.store(true, std::memory_order_release);
    auto* job = new ConnectJob { m_shared, [](void* block) {
                                    Shared& s = *static_cast<Shared*>(block);
                                    s.socket.setHoldAfterConnect(bool(s.afterConnect));
                                    bool connected = s.byAddress ? s.socket.connectAddress(s.address)
                                                                 : s.socket.connect(s.host, s.port, false);
                                    // A connect by name learns its address only here; getAddress
                                    // then reports it.
                                    if (connected && !s.byAddress)
                                        s.address = s.socket.peerAddress();
                                    // The main thread reads and writes this socket from poll, so
                                    // it must not block by the time success is published.
                                    connected = connected && s.socket.setNonBlocking();
                                    if (s.afterConnect && connected) {
                                        const bool stepped = s.afterConnect(s.socket);
                                        // The release comes first in the expression so that it
                                        // also runs when the step has failed; either failure makes
                                        // the whole connect fail.
                                        connected = s.socket.releaseHold() && stepped;
                                    } else if (s.afterConnect && !connected) {
                                        s.socket.releaseHold();
                                    }
                                    int32_t result = connected ? kConnected : kClosed;
                                    // Lowered before the result is published, so that code
                                    // reacting to the result can start another connect without
                                    // startConnect refusing it.
                                    s.running.store(false, std::memory_order_release);
                                    s.result.store(result, std::memory_order_release);
                                },
        m_shared.get() };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kConnectStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int made = pthread_create(&thread, &attributes, connectEntry, job);
    pthread_attr_destroy(&attributes);
    // No thread took the job, so it is freed here, and the failure is published in the same order
    // as the thread would use.
    if (made != 0) {
        delete job;
        shared.running.store(false, std::memory_order_release);
        shared.result.store(kClosed, std::memory_order_release);
    }
    return true;
}

// Must be called before connecting: the connect thread reads and runs the step without a lock.
void TCPSocketStream::setAfterConnect(AfterConnect step) { m_shared->afterConnect = std::move(step); }

// Returns the byte count, 0 when nothing is waiting, or one of two codes: kReadFailed when the
// readiness test fails, kReadEnded when a readable socket yields no bytes, as it does once the
// peer has closed. The buffer keeps its full size, so only the count tells how much of it is
// valid.
long TCPSocketStream::receive(std::vector<uint8_t>& buffer)
{
    qnet::BSDSocket& s = m_shared->socket;
    int readable = s.isReadable();
    if (readable < 0)
        return kReadFailed;
    if (readable == 0)
        return 0;
    const bool small = player() && player()->contentVersion() <= kLastSmallReadVersion;
    buffer.resize(small ? kSmallReadBytes : kReadBytes);
    long count = s.read(buffer.data(), buffer.size());
    return count < 1 ? kReadEnded : count;
}

int32_t TCPSocketStream::send(const uint8_t* bytes, uint32_t length)
{
    long sent = m_shared->socket.write(bytes, length);
    // A failed write counts as 0 bytes sent, so this value alone does not tell an error from a
    // full send buffer.
    return sent > 0 ? int32_t(sent) : 0;
}

// Leaves the stream's state alone; poll sets kClosed itself after calling this.
void TCPSocketStream::close()
{
    m_shared->socket.setAborted(true);
    m_shared->socket.close();
}

std::string TCPSocketStream::getLocalAddress(int32_t* family) const { return m_shared->socket.getLocalAddress(family); }
std::string TCPSocketStream::getPeerAddress(int32_t* family) const { return m_shared->socket.getPeerAddress(family); }
uint16_t TCPSocketStream::getLocalPort() const { return m_shared->socket.getLocalPort(); }
uint16_t TCPSocketStream::getPeerPort() const { return m_shared->socket.getPeerPort(); }

void TCPSocketStream::poll()
{
    Shared& shared = *m_shared;
    // 1. The connect's result.
    int32_t result = shared.result.load(std::memory_order_acquire);
    if (result != -1) {
        // Taken back before the states change, so one result is handled once and a connect started
        // in response can publish its own.
        shared.result.store(-1, std::memory_order_relaxed);
        m_connectStarted = false;
        // A connect by name passes through kConnecting on success, so it goes through the same
        // states as a connect by address.
        if (result == kConnected && state() == kResolving)
            setState(kConnecting, false);
        setState(result, false);
        if (cancelled())
            return;
    }
    int32_t now = state();
    // 2. Still connecting: given up after the time-out, whatever the thread does.
    if (now == kResolving || now == kConnecting) {
        // Giving up changes only the state: the thread runs on, and startConnect refuses a new
        // attempt until it ends. Once the thread has lowered its flag the time-out no longer
        // applies, as its result is about to arrive.
        if (m_connectStarted && shared.running.load(std::memory_order_acquire) && player()
            && player()->clock().nowMs() - m_connectStartMs > kConnectTimeoutMs) {
            m_connectStarted = false;
            setState(kClosed, false);
        }
        return;
    }
    if (now != kConnected)
        return;
    // 3. Connected: errors, the flush, then one read.
    qnet::BSDSocket& s = shared.socket;
    if (s.getError() == -1) {
        close();
        setState(kClosed, false);
        return;
    }
    // Flushing can change the state or end in cancellation, so reading goes on only if the stream
    // is still connected.
    if (flush() != kConnected || cancelled())
        return;
    std::vector<uint8_t> buffer;
    const long count = receive(buffer);
    // Tested before the other negative codes: a failed readiness test is reported through onData
    // with status 1 and leaves the socket open, while an ended read closes it.
    if (count == kReadFailed) {
        onData(1, nullptr, 0);
        return;
    }
    if (count == 0)
        return;
    if (count < 0) {
        close();
        setState(kClosed, false);
        return;
    }
    onData(0, buffer.data(), uint32_t(count));
}

void servicePlayerSockets(CorePlayer& player)
{
    auto stopped = [&] { return player.isClosing() || player.contentAborted(); };
    if (stopped())
        return;
    ASyncManager& manager = player.globals().asyncManager();
    {
        // The inner block ends the iterator's life before deleteFinished removes objects from the
        // manager.
        ASyncManager::Iterator objects(manager, &player);
        while (ASyncObject* object = objects.next()) {
            if (object->cancelled())
                continue;
            ASyncStream* stream = object->getStream();
            auto* socket = stream ? dynamic_cast<TCPSocketStream*>(stream->getSocketStream()) : nullptr;
            if (!socket)
                continue;
            // Asked again before each poll, since the data delivered by an earlier one may have
            // led to the player closing.
            if (stopped())
                return;
            // While a script section is open the sockets are passed over, so their data waits for
            // a later call.
            if (player.scriptTime().sectionDepth() > 0)
                continue;
            socket->poll();
        }
    }
    // Streams that have ended (and whatever else the manager may let go)
    // are deleted here, outside the walk, rather than at the player's end.
    if (!stopped())
        manager.deleteFinished(&player);
}

} // namespace coreplayer
