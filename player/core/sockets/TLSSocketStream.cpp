/*
 * Runs a TLS channel over the base class's TCP connection. A connect goes through prepare, which
 * hands the handshake to the connect thread as a step after TCP; send and receive later use that
 * same channel on the main thread. Without TLS they fall through to the base.
 */
#include "player/core/sockets/TLSSocketStream.h"

namespace coreplayer {

TLSSocketStream::TLSSocketStream(CorePlayer* player, bool useTls)
    : TCPSocketStream(player)
    , m_useTls(useTls)
    , m_channel(std::make_shared<platform::TlsChannel>())
    , m_result(std::make_shared<std::atomic<int32_t>>(platform::kTlsNoConnection))
{
}

TLSSocketStream::~TLSSocketStream()
{
    // A handshake still running ends at its next step; the TCP side wakes it.
    m_channel->close();
}

void TLSSocketStream::prepare(const std::string& host)
{
    m_result->store(platform::kTlsNoConnection, std::memory_order_release);
    if (!m_useTls)
        return;
    // A fresh channel per attempt: an earlier thread may still hold the old one.
    m_channel = std::make_shared<platform::TlsChannel>();
    // The step captures shared pointers and a copy of the host, not the stream, because it may
    // still run after the stream is destroyed.
    setAfterConnect([channel = m_channel, result = m_result, host](qnet::BSDSocket& socket) {
        channel->tcpConnected();
        const int32_t code = channel->handshake(socket.getDescriptor(), host,
            [&socket](bool forWrite) { return socket.waitReady(forWrite, -1); });
        result->store(code, std::memory_order_release);
        return code == platform::kTlsOk;
    });
}

bool TLSSocketStream::connect(const std::string& host, int32_t port)
{
    // Tested before prepare, which would otherwise replace the channel and reset the result of an
    // attempt under way.
    if (state() != kClosed || connectRunning())
        return false;
    prepare(host);
    return TCPSocketStream::connect(host, port);
}

bool TLSSocketStream::connectAddress(const qnet::SocketAddress& address, const std::string& host, int32_t port)
{
    if (connectRunning())
        return false;
    prepare(host);
    return TCPSocketStream::connectAddress(address, host, port);
}

int32_t TLSSocketStream::send(const uint8_t* bytes, uint32_t length)
{
    if (!m_useTls)
        return TCPSocketStream::send(bytes, length);
    const long sent = m_channel->write(bytes, length);
    return sent > 0 ? int32_t(sent) : 0;
}

void TLSSocketStream::close()
{
    m_channel->close();
    TCPSocketStream::close();
}

long TLSSocketStream::receive(std::vector<uint8_t>& buffer)
{
    if (!m_useTls)
        return TCPSocketStream::receive(buffer);
    const int readable = socket().isReadable();
    if (readable < 0)
        return kReadFailed;
    // Decrypted bytes can wait in the channel after the socket has been emptied, so a quiet socket
    // alone does not mean there is nothing to read.
    if (readable == 0 && !m_channel->hasPending())
        return 0;
    // Every complete record that is there, up to one buffer a tick.
    buffer.resize(kReadBytes);
    size_t total = 0;
    while (total < buffer.size()) {
        const long count = m_channel->read(buffer.data() + total, buffer.size() - total);
        // Bytes already gathered go out before the end is reported: 300 read and then a negative
        // count returns 300, not kReadEnded.
        if (count < 0)
            return total > 0 ? long(total) : kReadEnded;
        if (count == 0)
            break;
        total += size_t(count);
    }
    return long(total);
}

} // namespace coreplayer
