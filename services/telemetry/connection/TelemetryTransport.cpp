#include "services/telemetry/connection/TelemetryTransport.h"

#include "services/telemetry/connection/TelemetryClock.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"

#include <memory>

namespace services::telemetry {

void TelemetryTransport::disconnected(bool hadLink)
{
    if (m_stopHook)
        m_stopHook->stopSampling();
    if (hadLink && m_listener)
        m_listener->onDisconnected();
}

// The player's TCP stream with its events sent to the transport (none once
// the transport let it go) and its sends timed.
class SocketTelemetryTransport::Socket final : public coreplayer::TCPSocketStream {
public:
    Socket(coreplayer::CorePlayer* player, SocketTelemetryTransport* transport)
        : TCPSocketStream(player)
        , m_transport(transport)
    {
    }
    void detach() { m_transport = nullptr; }

    void onConnect(bool failed) override
    {
        if (m_transport)
            m_transport->onSocketConnect(failed);
    }
    void onClose() override
    {
        if (m_transport)
            m_transport->onSocketLost();
    }
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override
    {
        if (m_transport)
            m_transport->onSocketData(error, bytes, length);
    }
    int32_t flush() override
    {
        if (!m_transport)
            return TCPSocketStream::flush();
        const TelemetryClock& clock = m_transport->m_clock;
        const uint64_t before = clock.monotonicMicroseconds();
        const int32_t state = TCPSocketStream::flush();
        if (m_transport)
            m_transport->m_transmitMicroseconds += clock.monotonicMicroseconds() - before;
        return state;
    }

private:
    SocketTelemetryTransport* m_transport;
};

SocketTelemetryTransport::SocketTelemetryTransport(coreplayer::CorePlayer* player, std::string host, int32_t port,
    const TelemetryClock& clock)
    : m_player(player)
    , m_host(std::move(host))
    , m_port(port)
    , m_clock(clock)
{
}

SocketTelemetryTransport::~SocketTelemetryTransport()
{
    close();
}

bool SocketTelemetryTransport::connect()
{
    close();
    m_socket = new Socket(m_player, this);
    // The player's stream manager owns it from here: its sockets are
    // serviced once per tick, and it is deleted once it is let go.
    m_player->globals().asyncManager().adopt(std::unique_ptr<coreplayer::ASyncObject>(m_socket));
    if (m_socket->connect(m_host, m_port))
        return true;
    close();
    return false;
}

void SocketTelemetryTransport::close()
{
    m_connected = false;
    Socket* socket = m_socket;
    if (!socket)
        return;
    m_socket = nullptr;
    socket->detach();
    socket->close();
    // The player's stream manager deletes it once no thread works on it.
    if (!socket->cancelled())
        socket->cancelAndRelease();
}

void SocketTelemetryTransport::send(const uint8_t* bytes, size_t length)
{
    if (!m_socket)
        return;
    if (m_socket->bytesPending() + length > kMaxQueuedBytes || !m_socket->write(bytes, uint32_t(length))) {
        lose();
        return;
    }
    m_socket->flush();
}

void SocketTelemetryTransport::flush()
{
    if (m_socket)
        m_socket->flush();
}

bool SocketTelemetryTransport::hasUnsentBytes() const
{
    return m_socket && (!m_connected || m_socket->bytesPending() > 0);
}

uint32_t SocketTelemetryTransport::memoryUsed() const
{
    return uint32_t(m_host.size()) + (m_socket ? m_socket->bytesPending() + 1004 : 32);
}

uint64_t SocketTelemetryTransport::takeTransmitTime()
{
    const uint64_t spent = m_socket ? m_transmitMicroseconds : 0;
    m_transmitMicroseconds = 0;
    return spent;
}

void SocketTelemetryTransport::onSocketConnect(bool failed)
{
    if (failed) {
        lose();
        return;
    }
    m_connected = true;
    if (TelemetryTransportListener* heard = listener())
        heard->onConnected();
}

void SocketTelemetryTransport::onSocketLost()
{
    lose();
}

void SocketTelemetryTransport::onSocketData(int32_t error, const uint8_t* bytes, uint32_t length)
{
    if (error) {
        lose();
        return;
    }
    if (TelemetryTransportListener* heard = listener())
        heard->onDataReceived(bytes, length);
}

void SocketTelemetryTransport::lose()
{
    // The socket goes first, so that what the listener does about the loss
    // (a last flush) finds no link to write to.
    const bool hadLink = m_socket != nullptr;
    close();
    disconnected(hadLink);
}

} // namespace services::telemetry
