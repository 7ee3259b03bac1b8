#include "net/sockets/CFStreamSocket.h"

#include "platform/threads/PlatformSleep.h"
#include "platform/tls/TlsChannel.h"

#include <poll.h>
#include <system_error>

namespace qnet {

struct CFStreamSocket::Link {
    BSDSocket socket;
    platform::TlsChannel channel;
    bool secure = false;
    std::atomic<Status> status { Status::Opening };
    std::atomic<int32_t> tlsResult { 0 };
    std::thread worker;

    // The worker: the TCP connect, then the handshake, with the socket held
    // so that a close meanwhile only wakes it.
    void connect(const std::string& host, int32_t port)
    {
        bool ok = socket.connect(host, port, false);
        if (ok) {
            ok = socket.setNonBlocking();
            if (ok && secure) {
                channel.tcpConnected();
                const int32_t result = channel.handshake(socket.getDescriptor(), host,
                    [this](bool forWrite) { return socket.waitReady(forWrite, -1); });
                tlsResult.store(result, std::memory_order_release);
                ok = result == platform::kTlsOk;
            }
            if (!socket.releaseHold())
                ok = false;
        }
        status.store(ok ? Status::Open : Status::Error, std::memory_order_release);
    }
};

CFStreamSocket::CFStreamSocket() = default;

std::shared_ptr<CFStreamSocket::Link> CFStreamSocket::currentLink() const
{
    std::lock_guard<std::mutex> hold(m_linkLock);
    return m_link;
}

std::shared_ptr<CFStreamSocket::Link> CFStreamSocket::setLink(std::shared_ptr<Link> link)
{
    std::lock_guard<std::mutex> hold(m_linkLock);
    m_link.swap(link);
    return link;
}

CFStreamSocket::~CFStreamSocket() { close(); }

bool CFStreamSocket::start(const std::string& host, int32_t port, bool secure)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    close();
    auto link = std::make_shared<Link>();
    link->secure = secure;
    link->socket.setHoldAfterConnect(true);
    Link* raw = link.get();
    try {
        link->worker = std::thread([raw, host, port] { raw->connect(host, port); });
    } catch (const std::system_error&) {
        return false;
    }
    setLink(std::move(link));
    return true;
}

bool CFStreamSocket::open(const std::string& host, int32_t port) { return start(host, port, false); }

int32_t CFStreamSocket::openSecure(const std::string& host, int32_t port)
{
    return start(host, port, true) ? kSecureOpen : 0;
}

bool CFStreamSocket::close()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::shared_ptr<Link> link = setLink(nullptr);
    if (!link)
        return true;
    // Wakes a connect or a handshake in progress (the worker lets go) and
    // any waitReady; the descriptor stays open while another thread may
    // still wait on it, and goes with the last holder of the link.
    link->socket.shutdownAndWake();
    if (link->worker.joinable())
        link->worker.join();
    link->channel.close();
    return true;
}

CFStreamSocket::Status CFStreamSocket::status() const
{
    const std::shared_ptr<Link> link = currentLink();
    return link ? link->status.load(std::memory_order_acquire) : Status::Closed;
}

int CFStreamSocket::waitReady(bool forWrite, int timeoutMs) const
{
    const std::shared_ptr<Link> link = currentLink();
    if (!link || link->status.load(std::memory_order_acquire) != Status::Open)
        return -1;
    if (!forWrite && link->secure && link->channel.hasPending())
        return 1;
    return link->socket.waitReady(forWrite, timeoutMs);
}

int32_t CFStreamSocket::tlsResult() const
{
    const std::shared_ptr<Link> link = currentLink();
    return link ? link->tlsResult.load(std::memory_order_acquire) : 0;
}

SocketAddress CFStreamSocket::localAddress() const
{
    // The worker records the address before it publishes Open.
    const std::shared_ptr<Link> link = currentLink();
    if (!link || link->status.load(std::memory_order_acquire) != Status::Open)
        return SocketAddress();
    return link->socket.localAddress();
}

long CFStreamSocket::read(uint8_t* buffer, size_t length)
{
    bool idle = false;
    const long count = readOnce(buffer, length, idle);
    if (idle)
        platform::sleepMillis(kPollMs);   // without the lock: writes and close go on meanwhile
    return count;
}

long CFStreamSocket::readOnce(uint8_t* buffer, size_t length, bool& idle)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const std::shared_ptr<Link> held = currentLink();
    if (!held)
        return -1;
    Link& link = *held;
    while (link.status.load(std::memory_order_acquire) == Status::Opening)
        platform::sleepMillis(kPollMs);
    const Status status = link.status.load(std::memory_order_acquire);
    if (status != Status::Open)
        return -1;
    const bool pending = link.secure && link.channel.hasPending();
    const int readable = link.socket.isReadable();
    if (readable < 0) {
        link.status.store(Status::Error, std::memory_order_release);
        return -1;
    }
    if (readable == 0 && !pending) {
        idle = true;
        return 0;
    }
    long count;
    if (link.secure) {
        count = link.channel.read(buffer, length);
        if (count < 0)
            link.status.store(Status::Error, std::memory_order_release);
        else if (count == 0)
            idle = true;   // only part of a record so far
        return count;
    }
    count = link.socket.read(buffer, length);
    if (count == 0)
        link.status.store(Status::AtEnd, std::memory_order_release);
    else if (count < 0)
        link.status.store(Status::Error, std::memory_order_release);
    return count;
}

long CFStreamSocket::write(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const std::shared_ptr<Link> held = currentLink();
    if (!held)
        return -1;
    Link& link = *held;
    const Status status = link.status.load(std::memory_order_acquire);
    if (status == Status::Opening)
        return 0;
    if (status != Status::Open)
        return -1;
    if (link.secure) {
        const long taken = link.channel.write(bytes, length);
        if (taken < 0)
            link.status.store(Status::Error, std::memory_order_release);
        return taken;
    }
    pollfd waited { link.socket.getDescriptor(), POLLOUT, 0 };
    const int ready = poll(&waited, 1, 0);
    if (ready < 0 || (waited.revents & (POLLERR | POLLNVAL))) {
        link.status.store(Status::Error, std::memory_order_release);
        return -1;
    }
    if (ready == 0)
        return 0;
    const long taken = link.socket.write(bytes, length);
    if (taken < 0)
        link.status.store(Status::Error, std::memory_order_release);
    return taken;
}

} // namespace qnet
