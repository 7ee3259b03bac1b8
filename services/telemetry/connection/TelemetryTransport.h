#pragma once
// The byte link of a telemetry connection.
//
// TelemetryTransport is what Telemetry writes to and hears from: connect,
// close, send, flush, and the listener's three events. SocketTelemetryTransport
// is the real one, a TCP connection of the player to the tool: sends queue
// on the player's socket stream, which writes what the socket takes once
// per tick and keeps the rest. A tool that stops reading does not grow that
// queue past kMaxQueuedBytes: the connection then ends as if it were lost,
// and reporting turns off.

#include "player/core/sockets/TCPSocketStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace coreplayer { class CorePlayer; }

namespace services::telemetry {

class TelemetryClock;

class TelemetryTransportListener {
public:
    virtual ~TelemetryTransportListener() = default;
    virtual void onConnected() = 0;
    virtual void onDisconnected() = 0;
    virtual void onDataReceived(const uint8_t* bytes, size_t length) = 0;
};

// What a connection going down stops on the player's side (the sampler).
class TelemetryStopHook {
public:
    virtual ~TelemetryStopHook() = default;
    virtual void stopSampling() = 0;
};

class TelemetryTransport {
public:
    virtual ~TelemetryTransport() = default;
    void setListener(TelemetryTransportListener* listener) { m_listener = listener; }
    TelemetryTransportListener* listener() const { return m_listener; }
    void setStopHook(TelemetryStopHook* hook) { m_stopHook = hook; }

    // False when the connection cannot even be started.
    virtual bool connect() = 0;
    virtual void close() = 0;
    virtual bool isConnected() const = 0;
    virtual void send(const uint8_t* bytes, size_t length) = 0;
    virtual void flush() = 0;
    virtual uint32_t memoryUsed() const = 0;
    // The microseconds spent sending since the last call.
    virtual uint64_t takeTransmitTime() = 0;

protected:
    // The link went down: the sampler stops, then the listener hears it.
    void disconnected(bool hadLink);

private:
    TelemetryTransportListener* m_listener = nullptr;
    TelemetryStopHook* m_stopHook = nullptr;
};

class SocketTelemetryTransport final : public TelemetryTransport {
public:
    static constexpr size_t kMaxQueuedBytes = 16u << 20;

    // 'clock' times the sends (the connection's own clock).
    SocketTelemetryTransport(coreplayer::CorePlayer* player, std::string host, int32_t port, const TelemetryClock& clock);
    ~SocketTelemetryTransport() override;

    bool connect() override;
    void close() override;
    bool isConnected() const override { return m_connected; }
    void send(const uint8_t* bytes, size_t length) override;
    void flush() override;
    uint32_t memoryUsed() const override;
    uint64_t takeTransmitTime() override;

    // Bytes queued and not yet taken by the socket, or a connect still
    // under way.
    bool hasUnsentBytes() const;
    const std::string& host() const { return m_host; }
    int32_t port() const { return m_port; }

private:
    class Socket;
    friend class Socket;
    void onSocketConnect(bool failed);
    void onSocketLost();
    void onSocketData(int32_t error, const uint8_t* bytes, uint32_t length);
    void lose();

    coreplayer::CorePlayer* m_player;
    std::string m_host;
    int32_t m_port;
    const TelemetryClock& m_clock;
    Socket* m_socket = nullptr;
    bool m_connected = false;
    uint64_t m_transmitMicroseconds = 0;
};

} // namespace services::telemetry
