#pragma once
// A stream (TCP) socket. One owner thread reads, writes and polls it; a
// connect may run on a worker thread while the owner closes it.
//
// Stopping a connect: the connect is non-blocking and waits in poll on the
// socket and on the socket's wake-up pipe. close() on another thread during
// a connect sets 'aborted' and signals the pipe; the connecting thread then
// closes its descriptor itself and tries no further address. A descriptor
// is closed only by the side that holds it last, so its number is never
// reused under a thread still inside a call on it. The socket must outlive
// any thread still inside connect: close, then join, then destroy.

#include "net/address/SocketAddress.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct addrinfo;

namespace qnet {

class WakeupPipe;
struct SocketName;

class BSDSocket {
public:
    BSDSocket();
    ~BSDSocket();
    BSDSocket(const BSDSocket&) = delete;
    BSDSocket& operator=(const BSDSocket&) = delete;

    bool isOpen() const { return m_descriptor.load(std::memory_order_acquire) != -1; }
    int getDescriptor() const { return m_descriptor.load(std::memory_order_acquire); }

    // Resolves 'host' and tries its addresses in resolver order until one
    // connects; TCP_NODELAY is set unless 'keepNagle'. The connected socket
    // is blocking, with its local and peer addresses recorded.
    bool connect(std::string_view host, int port, bool keepNagle);
    // The address loop of connect over an already resolved list.
    bool connectResolved(const addrinfo* list, bool keepNagle);
    // Connects to one address; the peer address is not recorded.
    bool connectAddress(const SocketAddress& address);
    // Takes over an accepted, connected descriptor.
    void adopt(int descriptor);
    // Shuts down and closes; during another thread's connect, aborts it
    // instead (that thread closes). True when closed or already closed.
    bool close();
    // Ends every wait on the socket without closing its descriptor, for
    // another thread that may still be inside a call on it: a connect is
    // aborted, a connected socket is shut down both ways and waitReady is
    // woken. The descriptor is closed by close() or the destructor, once
    // no other thread can be using it.
    void shutdownAndWake();

    void setAborted(bool aborted) { m_aborted.store(aborted, std::memory_order_release); }
    bool aborted() const { return m_aborted.load(std::memory_order_acquire); }

    // A worker that goes on using the socket after its connect (a TLS
    // handshake) asks for the hold before the connect: a successful connect
    // then stays held, so close() on another thread still only aborts and
    // wakes waitReady, and the worker's releaseHold closes the descriptor.
    void setHoldAfterConnect(bool hold) { m_holdAfterConnect = hold; }
    // Ends the hold; false (and closed) when close() came meanwhile.
    bool releaseHold();
    // Held: waits up to 'timeoutMs' (-1 without limit) for the socket to be
    // readable (writable) or for close(). 1 ready, 0 time-out, -1 woken,
    // aborted or failed.
    int waitReady(bool forWrite, int timeoutMs);

    // One recv: the count, -1 on error; the peer's end of stream is -1 on a
    // blocking socket and 0 on a non-blocking one.
    long read(void* buffer, size_t size);
    // One send (never raises SIGPIPE): its result.
    long write(const void* bytes, size_t length);
    bool setNonBlocking();
    bool isBlocking() const { return m_blocking; }
    // SO_ERROR, or -1 when it cannot be read.
    int getError() const;
    // 1 readable, 0 not, -1 on failure; never waits. Closed: 0.
    int isReadable() const;

    const SocketAddress& peerAddress() const { return m_peerAddress; }
    const SocketAddress& localAddress() const { return m_localAddress; }
    // Printed through getSocketName/getPeerName; empty when closed or failing.
    std::string getLocalAddress(int32_t* family) const;
    std::string getPeerAddress(int32_t* family) const;
    uint16_t getLocalPort() const;
    uint16_t getPeerPort() const;

private:
    enum class Attempt { Connected, Failed, Aborted };
    Attempt attempt(const void* address, uint32_t length, int32_t family);
    bool beginConnect();
    bool tryAddresses(const addrinfo* list, bool keepNagle);
    // Ends a connect; a success that an abort overtook is closed and false.
    bool endConnect(bool connected);
    void recordLocalAddress();
    void closeOwnDescriptor();

    std::atomic<bool> m_aborted { false };
    std::atomic<int> m_descriptor { -1 };
    bool m_blocking = true;
    SocketAddress m_peerAddress;
    SocketAddress m_localAddress;
    std::mutex m_mutex;
    bool m_connecting = false;             // under m_mutex
    bool m_holdAfterConnect = false;       // set by the worker before its connect
    std::unique_ptr<WakeupPipe> m_wakeup;  // made by the first connect
};

} // namespace qnet
