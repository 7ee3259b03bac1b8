#pragma once
// A client TCP connection with a TLS channel over it. The TCP connect and
// the whole handshake run on the connect thread; the stream is connected
// only once the handshake succeeded, and the connect time-out covers both.
// Reads and writes then go through the channel from the main thread's poll
// and never wait: a record that has only partly arrived gives nothing this
// tick and the stream stays connected. The handshake's result is kept as a
// connection-result code (platform::TlsResult), 2 until the TCP connect
// succeeds. Made without TLS ('useTls' false) it is a plain TCP stream: the
// streams that fetch policy files are one or the other by their URL.

#include "player/core/sockets/TCPSocketStream.h"
#include "platform/tls/TlsChannel.h"

#include <atomic>
#include <memory>

namespace coreplayer {

class TLSSocketStream : public TCPSocketStream {
public:
    explicit TLSSocketStream(CorePlayer* player, bool useTls = true);
    ~TLSSocketStream() override;

    // Whether TLS connections exist for an API version.
    static bool isSupported(int32_t apiVersion) { return apiVersion > kLastApiVersionWithoutTls; }
    static constexpr int32_t kLastApiVersionWithoutTls = 50;

    bool connect(const std::string& host, int32_t port) override;
    bool connectAddress(const qnet::SocketAddress& address, const std::string& host, int32_t port) override;
    int32_t send(const uint8_t* bytes, uint32_t length) override;
    void close() override;

    // The code of the last attempt (read once the connect has reported).
    int32_t connectionResult() const { return m_result->load(std::memory_order_acquire); }
    platform::TlsChannel::State tlsState() const { return m_channel->state(); }
    bool usesTls() const { return m_useTls; }

protected:
    long receive(std::vector<uint8_t>& buffer) override;

private:
    void prepare(const std::string& host);

    bool m_useTls;
    std::shared_ptr<platform::TlsChannel> m_channel;
    std::shared_ptr<std::atomic<int32_t>> m_result;
};

} // namespace coreplayer
