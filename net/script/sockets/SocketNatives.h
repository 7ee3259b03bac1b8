#pragma once
// The native half of zolvo.net::Socket. A SocketObject has at most one
// SocketImpl: every connect replaces it. The impl is one connection
// attempt: the receive buffer, the typed reads and writes, and the link to
// its SocketStream (a TCPSocketStream owned by the asynchronous-object
// manager, which owns the impl in turn and deletes both once cancelled).
//
// A connect first passes the sandbox checks, then asks for the socket
// policy of "xmlsocket://host:port". A refused policy is silent: the
// script time-out reports it. An allowed one connects to the address the
// policy check used (never to a new reading of the script's host text);
// application content is answered inside connect itself.
//
// Main thread only; the stream's connect thread never reaches these.

#include "gc/barriers/GCMember.h"
#include "net/bytestreams/ByteChunkStream.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "player/core/sockets/TLSSocketStream.h"
#include "player/events/EventNatives.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/timers/script/TimerNatives.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"
#include "vm/builtins/bytes/DataStreamNatives.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <string>

namespace coreplayer {
class CrossDomainRequest;
class SecurityContext;
} // namespace coreplayer

namespace qorex {

class ByteArrayObject;
class SocketImpl;
class SocketObject;

class SocketClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

// What the stream of one attempt adds to its connection: the impl it owns
// (deleted with the stream) and where its reports go.
class SocketImplLink {
public:
    void setImpl(SocketImpl* impl) { m_impl = impl; }
    SocketImpl* impl() const { return m_impl; }

protected:
    SocketImplLink() = default;
    ~SocketImplLink();
    SocketImpl* m_impl = nullptr;
};

// The stream of one attempt over a plain (TCPSocketStream) or a TLS
// (TLSSocketStream) connection.
template <class Connection>
class SocketStreamOf final : public Connection, public SocketImplLink {
public:
    using Connection::Connection;

    void onConnect(bool failed) override;
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override;
    void onClose() override;
    void onOutputProgress(uint32_t bytesPending, uint32_t bytesSent) override;
};

using SocketStream = SocketStreamOf<coreplayer::TCPSocketStream>;
using SecureSocketStream = SocketStreamOf<coreplayer::TLSSocketStream>;
extern template class SocketStreamOf<coreplayer::TCPSocketStream>;
extern template class SocketStreamOf<coreplayer::TLSSocketStream>;

class SocketImpl final : public DataInput, public DataOutput {
public:
    // A new connection of 'owner' with a new, unconnected stream of
    // 'player' (a TLS one when 'secure'); the stream owns the connection.
    // It reads and writes with object encoding 3, big-endian, until the
    // owner copies its own settings in. Never null.
    static SocketImpl* create(coreplayer::CorePlayer* player, SocketObject& owner, bool secure);
    // The same over the descriptor of an accepted connection: the stream
    // starts connected (non-blocking), and no connect report follows.
    static SocketImpl* createForAccepted(coreplayer::CorePlayer* player, SocketObject& owner, int descriptor);

    // 'secure': the policy asked for is the TLS one ("tlssocket://").
    SocketImpl(SocketObject& owner, coreplayer::TCPSocketStream& stream, bool secure);
    ~SocketImpl() override;
    SocketImpl(const SocketImpl&) = delete;
    SocketImpl& operator=(const SocketImpl&) = delete;

    OxmCore* core() const override { return m_core; }
    uint32_t available() override { return m_receiveBuffer.available(); }
    // EOFError 2030, consuming nothing, when fewer bytes are buffered.
    void read(void* destination, uint32_t count) override;
    // Into the stream's send buffer; dropped while the stream is closed.
    void write(const void* source, uint32_t count) override;

    coreplayer::TCPSocketStream* stream() const { return m_stream; }
    SocketObject* owner() const { return m_owner; }
    bool failed() const { return m_failed; }
    // The script time-out looked at this attempt: answers whether it failed.
    bool noteTimedOut()
    {
        m_timedOut = true;
        return m_failed;
    }

    // Asks for the socket policy of host:port; mode is the request's
    // address state (0 a first attempt, 1 a retry).
    void connect(const std::string& host, int32_t port, int32_t mode);
    void onPolicyResult(coreplayer::CrossDomainRequest& request, bool allowed);
    // Detaches from the owner (recording the failure there), closes and
    // cancels the stream. Idempotent.
    void close();

    // Stream reports (nothing once detached).
    void onConnect(bool failed);
    void onData(int32_t error, const uint8_t* bytes, uint32_t length);
    void onClose();
    void onOutputProgress(uint32_t bytesPending, uint32_t bytesSent);

    // The stream is deleted: nothing may reach it any more.
    void streamGone() { m_stream = nullptr; }

private:
    SocketObject* m_owner;
    coreplayer::TCPSocketStream* m_stream;
    OxmCore* m_core;
    qnet::ByteChunkStream m_receiveBuffer;
    // The host as the policy check judged it (an IP address canonical).
    std::string m_printedHost;
    int32_t m_connectMode = 3;
    bool m_secure = false;
    bool m_timedOut = false;
    bool m_failed = false;
};

class SocketObject final : public coreplayer::EventDispatcherObject,
                           public DataInputNatives<SocketObject>,
                           public DataOutputNatives<SocketObject> {
public:
    SocketObject(DispatchTable* ivtable, OxmObject* delegate);
    ~SocketObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // SecurityError 2146 (allowNetworking "none"), 2003 (port 65536 and
    // above, negative ports too), 2010 (local-with-file content).
    void internalConnect(String* host, int32_t port);
    String* internalGetSecurityErrorMessage(String* host, int32_t port);
    bool didFailureOccur();
    bool wasCalledByAppContent(String* version);
    void internalOnError() { onErrorEvent(); }
    // IOError 2002 without a connection or inside readObject/writeObject.
    void internalClose();
    void flush();
    bool get_connected();
    uint32_t get_bytesAvailable();
    uint32_t get_bytesPending();
    // SecurityError 3205 outside the application and runtime sandboxes.
    String* get_localAddress();
    int32_t get_localPort();
    String* get_remoteAddress();
    int32_t get_remotePort();

    // IOError 2002 without a connection, then TypeError 2007 naming "bytes" for null.
    void readBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    void writeBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    String* readMultiByte(uint32_t length, String* charSet);
    Atom readObject();
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom object);
    uint32_t get_objectEncoding() { return m_objectEncoding; }
    // ArgumentError 2008 naming "objectEncoding" unless 0 or 3.
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    // TypeError 2007 naming "endian" for null; ArgumentError 2008 naming "type".
    void set_endian(String* type);

    // ---- What the connection reports ----
    void onConnectEvent();
    void onDataEvent(uint32_t length);
    void onCloseEvent();
    void onOutputProgressEvent(uint32_t bytesPending, uint32_t bytesSent);
    void onErrorEvent();

    // The attempt's connect result is in: a SecureSocket keeps its code.
    void onConnectResult(coreplayer::TCPSocketStream& stream);

    // Replaces the connection by a new attempt to host:port.
    void connectWithMode(const std::string& host, int32_t port, int32_t mode);
    // An accepted connection, connected from the start (no events).
    void attachAcceptedSocket(int descriptor);

    // Called by an impl's close.
    void implClosed(SocketImpl* impl, bool failed);
    SocketImpl* impl() const { return m_impl; }
    coreplayer::SecurityContext* securityContext() const { return m_securityContext.get(); }
    const std::string& hostText() const { return m_host; }
    bool littleEndian() const { return m_littleEndian; }

    // ---- Natives of SecureSocket (whose objects this class makes too) ----
    bool getConnectionResultSet() { return m_connectionResultSet; }
    int32_t getConnectionResult() { return m_connectionResult; }
    // Certificates are not available here: never a server certificate.
    OxmObject* get_serverCertificate() { return nullptr; }
    // ArgumentError 3735 for a shareable array; then always ArgumentError
    // 2004: this system cannot decode a certificate, so none is added.
    void addBinaryChainBuildingCertificate(OxmObject* certificate, bool trusted);

private:
    // Whether this object is a SecureSocket: every attempt runs over TLS.
    bool isSecure();
    // Hands the stream of a new connection to the manager, copies this
    // object's byte order and object encoding in and makes it current.
    SocketImpl* adopt(SocketImpl* impl);

    friend class DataInputNatives<SocketObject>;
    friend class DataOutputNatives<SocketObject>;
    DataInput& dataInput();
    DataOutput& dataOutput();
    SocketImpl& requireImpl();
    void closeImpl();
    void stopTimeoutTimer();

    SocketImpl* m_impl = nullptr;
    int32_t m_serializationDepth = 0;
    bool m_failureOccurred = false;
    std::string m_host;
    KKgc::GCMember<coreplayer::SecurityContext> m_securityContext;
    const void* m_connectingMovie = nullptr;
    bool m_littleEndian = false;
    uint32_t m_objectEncoding = 3;
    // 0 not known yet, 1 plain, 2 secure.
    int8_t m_kind = 0;
    // The connection result of the last secure attempt.
    bool m_connectionResultSet = false;
    int32_t m_connectionResult = 0;
};

class SecureSocketClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // TLS connections exist for the core's API version.
    bool get_isSupported();
};

} // namespace qorex
