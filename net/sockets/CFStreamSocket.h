#pragma once
// The byte connection under the real-time media transport: a TCP socket to
// a host and port, optionally with TLS, read and written by the transport's
// reader and writer threads. It has no thread or events of its own for the
// caller: open starts the connection (and the handshake) on a worker and
// returns; read waits while the connection is still opening, in 20 ms
// steps, and otherwise never blocks for long.
//
// Return rules the transport relies on: openSecure answers 10 (the
// transport's code for a secure connection) once the opening has started,
// a failure of the connection or of the handshake shows on the first read
// or write as -1; an idle read sleeps 20 ms and answers 0; startTLS answers
// 0 (upgrading an open connection is not available); supportsTLS is true.
//
// One recursive lock serialises read, write and close, so a read waiting
// for the connection to open holds up write and close meanwhile; an idle
// read sleeps after letting the lock go. close
// wakes the worker (BSDSocket's abort) and joins it; the worker closes a
// descriptor it still holds itself. close never closes a descriptor under
// a thread waiting in waitReady: it shuts the socket down and wakes the
// wait, and the last holder of the connection closes the descriptor.

#include "net/sockets/BSDSocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class TlsChannel;
}

namespace qnet {

class CFStreamSocket {
public:
    static constexpr int32_t kSecureOpen = 10;
    static constexpr int kPollMs = 20;

    enum class Status { Closed, Opening, Open, AtEnd, Error };

    CFStreamSocket();
    // close.
    ~CFStreamSocket();
    CFStreamSocket(const CFStreamSocket&) = delete;
    CFStreamSocket& operator=(const CFStreamSocket&) = delete;

    // Starts connecting to host:port (an open connection is closed first).
    // True when the opening has started.
    bool open(const std::string& host, int32_t port);
    // open with TLS negotiated after the TCP connect (the certificate
    // checked against 'host'): kSecureOpen, or 0 when open failed.
    int32_t openSecure(const std::string& host, int32_t port);
    int32_t startTLS() { return 0; }
    bool supportsTLS() const { return true; }
    // Certificates cannot be read here.
    const void* peerCertificate() const { return nullptr; }
    const void* peerCertificateChain() const { return nullptr; }
    // Ends the connection; true.
    bool close();

    // Bytes read (> 0); 0 when nothing (or only part of a TLS record) has
    // come, after a 20 ms sleep, and, once, when the peer has ended a plain
    // stream; -1 when closed, failed, after that end, or when the peer ends
    // a TLS stream.
    long read(uint8_t* buffer, size_t length);
    // Bytes taken; 0 while opening or while the socket cannot take more; -1
    // when closed, failed or ended.
    long write(const uint8_t* bytes, size_t length);

    // Waits up to 'timeoutMs' for the open connection to be readable
    // (decrypted bytes waiting count) or writable, without the lock: 1
    // ready, 0 time-out, -1 closed (also by close() meanwhile) or failed.
    int waitReady(bool forWrite, int timeoutMs) const;

    // Never waits for the lock (a read may be waiting for the opening).
    Status status() const;
    // The TLS handshake's platform::TlsResult once a secure opening ended
    // (0 success); 0 for a plain or closed connection.
    int32_t tlsResult() const;
    // The local address of an open connection; invalid while closed,
    // opening or failed. Never waits for the lock either.
    SocketAddress localAddress() const;

    struct Link;

private:
    bool start(const std::string& host, int32_t port, bool secure);

    // A copy of the link, which keeps it alive while the caller uses it.
    std::shared_ptr<Link> currentLink() const;
    // read's work under the lock; 'idle' set when the caller should pause.
    long readOnce(uint8_t* buffer, size_t length, bool& idle);
    // Puts 'link' in place; the one before.
    std::shared_ptr<Link> setLink(std::shared_ptr<Link> link);

    mutable std::recursive_mutex m_lock;
    // Null while closed; changed under m_lock and m_linkLock, copied under
    // m_linkLock alone (which is only ever held for the copy), so status()
    // and waitReady never wait for m_lock.
    mutable std::mutex m_linkLock;
    std::shared_ptr<Link> m_link;
};

} // namespace qnet
