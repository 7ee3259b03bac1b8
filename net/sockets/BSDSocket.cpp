/*
 * Wraps a TCP socket whose blocking connect and waits can be interrupted from another thread. A
 * connect runs from beginConnect through one attempt per address to endConnect, and each wait
 * polls the socket together with a wake-up pipe. While m_connecting is set, the connecting thread
 * owns the descriptor, so other threads only set the abort flag and signal the pipe. The mutex
 * guards that handover, and the descriptor itself is atomic so that it can be read without the
 * lock.
 */
#include "net/sockets/BSDSocket.h"

#include "net/sockets/HostResolution.h"
#include "net/sockets/SocketNames.h"
#include "net/sockets/WakeupPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qnet {

BSDSocket::BSDSocket() = default;

BSDSocket::~BSDSocket()
{
    close();
}

bool BSDSocket::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The connecting thread may be polling this descriptor. Closing it here would let the system
    // reuse the number under that poll, so the connect is told to stop and does the closing
    // itself.
    if (m_connecting) {
        m_aborted.store(true, std::memory_order_release);
        m_wakeup->signal();
        return true;
    }
    // The exchange lets just one caller obtain the descriptor, so a repeated close finds -1 and
    // succeeds without closing twice.
    int descriptor = m_descriptor.exchange(-1, std::memory_order_acq_rel);
    if (descriptor == -1)
        return true;
    shutdown(descriptor, SHUT_RDWR);
    return ::close(descriptor) == 0;
}

// Unblocks a thread waiting in a read, write or poll without closing the descriptor, so its number
// stays reserved until close is called. During a connect the flag and the signal are enough.
void BSDSocket::shutdownAndWake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted.store(true, std::memory_order_release);
    if (m_wakeup)
        m_wakeup->signal();
    if (m_connecting)
        return;
    const int descriptor = m_descriptor.load(std::memory_order_acquire);
    if (descriptor != -1)
        shutdown(descriptor, SHUT_RDWR);
}

// Used by the connecting thread for its failed attempts. It closes even while m_connecting is set,
// where close would only raise the abort flag.
void BSDSocket::closeOwnDescriptor()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int descriptor = m_descriptor.exchange(-1, std::memory_order_acq_rel);
    if (descriptor != -1)
        ::close(descriptor);
}

bool BSDSocket::beginConnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (aborted())
        return false;
    if (!m_wakeup)
        m_wakeup = std::make_unique<WakeupPipe>();
    if (!m_wakeup->isValid())
        return false;
    // Signals left from an earlier use would otherwise end the first poll of this connect at once.
    while (m_wakeup->drain()) { }
    m_connecting = true;
    return true;
}

// One non-blocking connect, waited on together with the wake-up pipe.
BSDSocket::Attempt BSDSocket::attempt(const void* address, uint32_t length, int32_t family)
{
    int descriptor = createSocket(family, SOCK_STREAM | SOCK_NONBLOCK, IPPROTO_TCP);
    if (descriptor < 0)
        return Attempt::Failed;
    {
        // The abort test and the publishing of the descriptor share one lock, so an abort comes
        // either before it, and is seen here, or after it, and wakes the poll below.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (aborted()) {
            ::close(descriptor);
            return Attempt::Aborted;
        }
        m_descriptor.store(descriptor, std::memory_order_release);
    }
    int rc = ::connect(descriptor, static_cast<const sockaddr*>(address), socklen_t(length));
    if (rc != 0 && errno == EINPROGRESS) {
        // The wait has no time limit of its own; it ends when the connect settles or the pipe is
        // signalled.
        pollfd waited[2] = { { descriptor, POLLOUT, 0 }, { m_wakeup->readEnd(), POLLIN, 0 } };
        int ready;
        do {
            ready = poll(waited, 2, -1);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || waited[1].revents || aborted()) {
            closeOwnDescriptor();
            return Attempt::Aborted;
        }
        // Writability only says that the connect has finished. SO_ERROR tells whether it
        // succeeded, with 0 meaning connected.
        int error = 0;
        socklen_t size = sizeof error;
        rc = getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (rc != 0) {
        closeOwnDescriptor();
        return aborted() ? Attempt::Aborted : Attempt::Failed;
    }
    // The socket was non-blocking just for the connect; later reads and writes expect it to block.
    int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        closeOwnDescriptor();
        return Attempt::Failed;
    }
    return Attempt::Connected;
}

void BSDSocket::recordLocalAddress()
{
    sockaddr_storage storage {};
    socklen_t size = sizeof storage;
    m_localAddress = SocketAddress();
    if (getsockname(getDescriptor(), reinterpret_cast<sockaddr*>(&storage), &size) == 0)
        m_localAddress.set(&storage, size);
}

// Tries the addresses in list order and keeps the first that connects. A plain failure moves on to
// the next one, while an abort ends the whole search. An empty list gives false.
bool BSDSocket::tryAddresses(const addrinfo* list, bool keepNagle)
{
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        Attempt result = attempt(entry->ai_addr, entry->ai_addrlen, interfaceFamily(entry->ai_family));
        if (result == Attempt::Aborted || (result == Attempt::Failed && aborted()))
            return false;
        if (result != Attempt::Connected)
            continue;
        // Nagle's algorithm delays small writes to merge them, so it is turned off unless the
        // caller wants it kept.
        if (!keepNagle) {
            int one = 1;
            setsockopt(getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        recordLocalAddress();
        m_peerAddress.set(entry->ai_addr, entry->ai_addrlen);
        m_blocking = true;
        return true;
    }
    return false;
}

// Ends the connecting phase, on failure as well as success. With m_holdAfterConnect set, a
// successful connect leaves m_connecting true, so a close from elsewhere still only signals until
// releaseHold is called.
bool BSDSocket::endConnect(bool connected)
{
    bool held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = connected && m_holdAfterConnect;
        m_connecting = held;
    }
    // A held socket is checked for an abort when its worker lets it go.
    if (held)
        return true;
    // An abort may arrive after the last poll. m_connecting is false by now, so this close really
    // releases the descriptor.
    if (connected && aborted()) {
        close();   // closed while the last attempt succeeded
        return false;
    }
    return connected;
}

bool BSDSocket::releaseHold()
{
    {
        // Cleared first, since close would otherwise take its signalling branch and leave the
        // descriptor open.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connecting = false;
    }
    if (aborted()) {
        close();
        return false;
    }
    return true;
}

// Returns 1 when ready, 0 at the time-out and -1 when aborted, failed or not open. A negative
// timeout waits without limit.
int BSDSocket::waitReady(bool forWrite, int timeoutMs)
{
    const int descriptor = getDescriptor();
    if (descriptor < 0 || !m_wakeup || aborted())
        return -1;
    pollfd waited[2] = { { descriptor, short(forWrite ? POLLOUT : POLLIN), 0 }, { m_wakeup->readEnd(), POLLIN, 0 } };
    int ready;
    do {
        ready = poll(waited, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // The wake-up wins over readiness: if both arrive together, the caller hears -1.
    if (ready < 0 || waited[1].revents || aborted())
        return -1;
    if (ready == 0)
        return 0;
    // A hang-up or socket error counts as ready, so the caller's next read or write meets it.
    return (waited[0].revents & POLLNVAL) ? -1 : 1;
}

bool BSDSocket::connect(std::string_view host, int port, bool keepNagle)
{
    close();
    if (!beginConnect())
        return false;
    AddressList list;
    // The abort test after resolving catches a close made during the lookup, before any socket is
    // created.
    bool connected = resolveHost(host, port, 0, &list, true) == 0 && !aborted() && tryAddresses(list.get(), keepNagle);
    return endConnect(connected);
}

bool BSDSocket::connectResolved(const addrinfo* list, bool keepNagle)
{
    close();
    if (!beginConnect())
        return false;
    return endConnect(tryAddresses(list, keepNagle));
}

bool BSDSocket::connectAddress(const SocketAddress& address)
{
    close();
    if (!address.isValid() || !beginConnect())
        return false;
    bool connected = attempt(address.storage(), address.length(), address.family()) == Attempt::Connected;
    if (connected) {
        recordLocalAddress();
        m_blocking = true;
    }
    return endConnect(connected);
}

// Takes ownership of a descriptor that is already connected, after closing the one held before. It
// is recorded as blocking, so the caller must pass it in that mode for read to interpret an end of
// stream correctly.
void BSDSocket::adopt(int descriptor)
{
    close();
    m_descriptor.store(descriptor, std::memory_order_release);
    m_blocking = true;
    recordLocalAddress();
    sockaddr_storage storage {};
    socklen_t size = sizeof storage;
    m_peerAddress = SocketAddress();
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&storage), &size) == 0)
        m_peerAddress.set(&storage, size);
}

long BSDSocket::read(void* buffer, size_t size)
{
    long count = recv(getDescriptor(), buffer, size, 0);
    // recv gives 0 when the peer has ended its side. Blocking mode turns that into -1, while
    // non-blocking mode passes the 0 on.
    if (count == 0)
        return m_blocking ? -1 : 0;
    return count;
}

long BSDSocket::write(const void* bytes, size_t length)
{
    return sendNoSignal(getDescriptor(), bytes, length);
}

bool BSDSocket::setNonBlocking()
{
    int on = 1;
    if (ioctl(getDescriptor(), FIONBIO, &on) != 0)
        return false;
    // Changed only once the system call has succeeded, because read depends on this flag matching
    // the real mode.
    m_blocking = false;
    return true;
}

int BSDSocket::getError() const
{
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(getDescriptor(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return -1;
    return error;
}

// Polls with a zero time-out, so it never blocks. An end of stream also counts as readable, and a
// socket that is not open gives 0 rather than -1.
int BSDSocket::isReadable() const
{
    int descriptor = getDescriptor();
    if (descriptor < 0)
        return 0;
    pollfd waited { descriptor, POLLIN, 0 };
    int ready = poll(&waited, 1, 0);
    if (ready < 0 || (waited.revents & POLLNVAL))
        return -1;
    return ready > 0 ? 1 : 0;
}

std::string BSDSocket::getLocalAddress(int32_t* family) const
{
    SocketName name;
    getSocketName(getDescriptor(), name);
    if (family)
        *family = name.family;
    return name.text;
}

std::string BSDSocket::getPeerAddress(int32_t* family) const
{
    SocketName name;
    getPeerName(getDescriptor(), name);
    if (family)
        *family = name.family;
    return name.text;
}

uint16_t BSDSocket::getLocalPort() const
{
    SocketName name;
    getSocketName(getDescriptor(), name);
    return name.port;
}

uint16_t BSDSocket::getPeerPort() const
{
    SocketName name;
    getPeerName(getDescriptor(), name);
    return name.port;
}

} // namespace qnet
