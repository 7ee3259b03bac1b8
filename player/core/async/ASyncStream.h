#pragma once
// The base of socket-like asynchronous objects (TCP, XML and TLS sockets,
// socket policy requests): a connection state and a send buffer. Data
// written while connected waits in the buffer until flush offers it to the
// concrete stream's send; reaching the closed state closes the stream and
// cancels the object, which the manager deletes once no platform thread
// works on it. The buffer and the state belong to the main thread.

#include "net/bytestreams/ByteChunkStream.h"
#include "player/core/async/ASyncManager.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qnet {
class SocketAddress;
}

namespace coreplayer {

class ASyncStream : public ASyncObject {
public:
    static constexpr int32_t kClosed = 0;
    static constexpr int32_t kResolving = 1;
    static constexpr int32_t kConnecting = 2;
    static constexpr int32_t kConnected = 3;

    // 'initialState' is kClosed, or kConnected for an accepted connection.
    ASyncStream(ASyncOwner* player, int32_t initialState);
    ~ASyncStream() override;

    // The bytes waiting in the send buffers of every stream of the process.
    static uint64_t bufferedBytesOfProcess();

    ASyncStream* getStream() override { return this; }
    int32_t state() const { return m_state; }
    uint32_t bytesSent() const { return m_bytesSent; }
    uint32_t bytesPending() const { return m_sendBuffer.available(); }

    // Append to the send buffer; ignored while closed. False when the
    // buffer refuses the bytes.
    bool write(const void* bytes, uint32_t length);
    bool writeString(std::string_view text) { return write(text.data(), uint32_t(text.size())); }
    bool writeByte(uint8_t value) { return write(&value, 1); }

    // Connected: offers the buffered bytes to send, a chunk at a time, until
    // one is taken only in part; reports the progress when anything went.
    // Answers the state.
    virtual int32_t flush();
    // The state changes (nothing when it is the same): to connected, the
    // connection is reported; to closed, a failed connection (from any
    // other state) or the close (from connected, unless 'quiet') is
    // reported, then the stream closes and the object is cancelled.
    virtual void setState(int32_t state, bool quiet);

    virtual bool connect(const std::string& host, int32_t port) = 0;
    virtual bool connectAddress(const qnet::SocketAddress& address, const std::string& host, int32_t port) = 0;
    virtual void onConnect(bool failed) = 0;
    virtual void onClose() = 0;
    virtual void onOutputProgress(uint32_t bytesPending, uint32_t bytesSent) { (void)bytesPending, (void)bytesSent; }
    virtual void onData(int32_t error, const uint8_t* bytes, uint32_t length) = 0;
    virtual std::string getHost() const = 0;
    virtual int32_t getPort() const = 0;
    virtual const qnet::SocketAddress* getAddress() const = 0;
    // The bytes the connection took (0 or less: none).
    virtual int32_t send(const uint8_t* bytes, uint32_t length) = 0;
    virtual void close() = 0;
    // The underlying socket stream (the stream itself unless it wraps one).
    virtual ASyncStream* getSocketStream() = 0;

private:
    int32_t m_state;
    uint32_t m_bytesSent = 0;
    qnet::ByteChunkStream m_sendBuffer;
};

} // namespace coreplayer
