#pragma once
// A client TCP connection of the player as an asynchronous stream. Only the
// connect (name resolution and the blocking connect) runs on a thread of its
// own; reading, writing, the connect time-out and every report run on the
// main thread, in servicePlayerSockets, once per tick, with non-blocking
// calls. At most one read per stream per tick: 1,024 bytes for content up
// to version 8, else 65,536.
//
// The connect thread never touches the stream. It shares a reference-counted
// block with it (the socket, the address, the result) and drops its
// reference when it returns; the stream's destructor marks the block
// aborted, wakes a connect in progress and leaves without waiting. A thread
// still inside the resolver is therefore never cancelled (that would leave
// the resolver's and the heap's locks held) and never waited for: whichever
// side lets the block go last destroys the socket.
//
// The result is published with release ordering after the socket and the
// address, and read by the poll with acquire ordering.

#include "net/address/SocketAddress.h"
#include "net/sockets/BSDSocket.h"
#include "player/core/async/ASyncStream.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;

class TCPSocketStream : public ASyncStream {
public:
    // A connect not answered within this time of the player clock has failed.
    static constexpr int64_t kConnectTimeoutMs = 15000;
    static constexpr uint32_t kSmallReadBytes = 1024;
    static constexpr uint32_t kReadBytes = 65536;
    // The last content version that reads in small pieces.
    static constexpr int kLastSmallReadVersion = 8;

    explicit TCPSocketStream(CorePlayer* player);
    // An accepted connection: connected from the start, non-blocking, read
    // from the next tick on.
    TCPSocketStream(CorePlayer* player, int descriptor);
    ~TCPSocketStream() override;

    void abort() override { close(); }

    // False unless closed. Resolves 'host' and connects on the thread.
    bool connect(const std::string& host, int32_t port) override;
    // Connects to 'address' on the thread (the state is not checked).
    bool connectAddress(const qnet::SocketAddress& address, const std::string& host, int32_t port) override;
    void onConnect(bool failed) override { (void)failed; }
    void onClose() override { }
    std::string getHost() const override { return m_host; }
    int32_t getPort() const override { return m_port; }
    const qnet::SocketAddress* getAddress() const override;
    int32_t send(const uint8_t* bytes, uint32_t length) override;
    void close() override;
    ASyncStream* getSocketStream() override { return this; }

    std::string getLocalAddress(int32_t* family) const;
    std::string getPeerAddress(int32_t* family) const;
    uint16_t getLocalPort() const;
    uint16_t getPeerPort() const;

    // The per-tick step: the connect's result or time-out, then, connected,
    // the flush and at most one read.
    virtual void poll();

    // Whether a connect thread still runs for this stream.
    bool connectRunning() const;

protected:
    qnet::BSDSocket& socket();

    // What the connect thread runs once the TCP connection is up and the
    // socket non-blocking (a TLS handshake). It must reach nothing of the
    // stream but what it captured (the stream may be gone); the socket is
    // held for it, so a close meanwhile only wakes its waits. True: connected.
    using AfterConnect = std::function<bool(qnet::BSDSocket&)>;
    void setAfterConnect(AfterConnect step);

    // One tick's read into 'buffer': the count, 0 for nothing this tick,
    // kReadEnded when the connection ended, kReadFailed when the socket
    // cannot be polled.
    static constexpr long kReadEnded = -1;
    static constexpr long kReadFailed = -2;
    virtual long receive(std::vector<uint8_t>& buffer);

private:
    struct Shared;
    bool startConnect(bool byAddress);

    std::shared_ptr<Shared> m_shared;
    std::string m_host;
    int32_t m_port = -1;
    // When the running connect began, on the player clock.
    int64_t m_connectStartMs = 0;
    bool m_connectStarted = false;
};

// The socket streams of the player, once per tick: each uncancelled stream
// polls, unless a script section is running; nothing more once
// the player closes or its content was aborted. Runs under the
// asynchronous-object manager's iterator (its lock is recursive); then the
// player's deletable adopted objects (ended streams) are purged.
void servicePlayerSockets(CorePlayer& player);

} // namespace coreplayer
