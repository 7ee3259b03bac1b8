#pragma once
// The native half of zolvo.net::DatagramSocket. The script object forwards
// every operation to its DatagramSocketImpl; a bound impl owns a
// PlatformDatagramSocket (a ThreadedSocket) over a non-blocking UDP
// descriptor, with a receive thread once receive() was called. The thread
// waits 100 ms at a time, reads each datagram whole into a 64 KiB buffer
// and posts a copy, with both ends' addresses, to the main thread, where it
// becomes a "data" event. Sending happens on the main thread. The owner
// links are main-thread only.

#include "net/sockets/HostResolution.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "net/script/sockets/ThreadedSocket.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qorex {

class DatagramSocketImpl;

// One received datagram with the sender's and the local end's addresses.
struct ReceivedDatagram {
    std::vector<uint8_t> bytes;
    std::string sourceAddress;
    int32_t sourcePort = 0;
    std::string destinationAddress;
    int32_t destinationPort = 0;
};

class PlatformDatagramSocket final : public ThreadedSocket {
public:
    static constexpr uint32_t kReceiveBufferBytes = 65536;
    static constexpr int kReceiveWaitMs = 100;
    // sendTo's answers.
    enum class SendResult : int32_t { Sent = 0, TooLong = 1, Failed = 2 };

    PlatformDatagramSocket(coreplayer::CorePlayer* player, DatagramSocketImpl* owner)
        : ThreadedSocket(player)
        , m_owner(owner)
    {
    }

    // The first entry of family IPv4 or IPv6 that a new non-blocking
    // socket binds to (IPV6_V6ONLY for IPv6). False for no list, an open
    // descriptor or no entry that binds.
    bool bind(const addrinfo* list);
    // True at the first entry connected to.
    bool connect(const addrinfo* list);
    // To the connected peer without a list, else to the first entry that
    // takes it (stopping at a datagram too long).
    SendResult sendTo(const uint8_t* bytes, uint32_t length, const addrinfo* list);
    // Starts the receive thread unless it runs; false when it cannot start.
    bool startReceiving() { return startThread([this] { receiveLoop(); }); }

    // Cancels, detaches from the owner and ends the thread's wait. Main thread.
    void shutdown();
    DatagramSocketImpl* owner() const { return m_owner; }
    void onCancel() override;
    // The owner is let go of without an event (no script runs now).
    void onPlayerEnd() override;
    // Not while the owner still holds it.
    bool isDeletable() const override { return ThreadedSocket::isDeletable() && !m_owner; }

    void deliverDatagram(ReceivedDatagram& datagram);
    void deliverError(int32_t errorId);

private:
    void receiveLoop();

    DatagramSocketImpl* m_owner;
};

// What a DatagramSocket does, for its script object (null for the class
// object's impl, which only answers isSupported).
class DatagramSocketImpl {
public:
    explicit DatagramSocketImpl(class DatagramSocketObject* owner) : m_owner(owner) { }
    virtual ~DatagramSocketImpl();
    DatagramSocketImpl(const DatagramSocketImpl&) = delete;
    DatagramSocketImpl& operator=(const DatagramSocketImpl&) = delete;

    // IOError 2002 when bound, closed or holding a platform socket (also
    // after a failed bind, until close); RangeError 2003 for a port above
    // 65535 or negative; ArgumentError 2004 for a non-numeric address.
    virtual void bind(int32_t port, String* address);
    // RangeError 2003 for a port outside 1..65535; ArgumentError 2004 for an
    // empty, unspecified ("0.0.0.0", "::", "0") or non-numeric address;
    // IOError 2002 for another family than the bound one or a refusal.
    virtual void connect(String* address, int32_t port);
    // Binds to port 0 first when unbound; starts delivery.
    virtual void receive();
    // IOError 2002 without a platform socket. Dispatches nothing.
    virtual void close();
    // See the script class: 2007, 2006, 3225, 2004, 2003; a datagram too
    // long is reported later as "ioError" 3224; other failures raise
    // IOError 2031 when connected, else 2002.
    virtual void send(OxmObject* bytes, uint32_t offset, uint32_t length, String* address, int32_t port);
    virtual bool isConnected() const { return m_connected; }
    virtual bool isBound() const { return m_bound; }
    virtual String* getLocalAddress();
    virtual String* getRemoteAddress();
    virtual int32_t getLocalPort();
    virtual int32_t getRemotePort();
    virtual bool isSupported(int32_t apiVersion) const;
    // Ends the platform socket; "close" when 'dispatchClose' and armed.
    virtual void shutdown(bool dispatchClose);

    // The platform socket was cancelled from outside (the player ends).
    void platformGone(PlatformDatagramSocket* socket);
    // The same when the player's end took it, without an event.
    void platformEnded(PlatformDatagramSocket* socket);
    void onDatagram(ReceivedDatagram& datagram);
    void onError(int32_t errorId);

private:
    Toplevel* toplevel() const;
    // The address list of a numeric host; ArgumentError 2004 when none.
    qnet::AddressList resolve(String* address, int32_t port);
    // bind(0, wildcard) of the family of 'list' when not bound yet.
    void bindImplicitly(const addrinfo* list);

    class DatagramSocketObject* m_owner;
    PlatformDatagramSocket* m_platform = nullptr;
    bool m_connected = false;
    bool m_bound = false;
    bool m_closed = false;
    bool m_closeEventArmed = true;
};

class DatagramSocketClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported();
};

class DatagramSocketObject final : public coreplayer::EventDispatcherObject {
public:
    DatagramSocketObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }
    // Shuts the impl down without an event.
    ~DatagramSocketObject() override;

    void setImpl(std::unique_ptr<DatagramSocketImpl> impl) { m_impl = std::move(impl); }

    void bind(int32_t port, String* address) { impl().bind(port, address); }
    void connect(String* address, int32_t port) { impl().connect(address, port); }
    void receive() { impl().receive(); }
    void close() { impl().close(); }
    void send(OxmObject* bytes, uint32_t offset, uint32_t length, String* address, int32_t port)
    {
        impl().send(bytes, offset, length, address, port);
    }
    bool get_connected() { return impl().isConnected(); }
    bool get_bound() { return impl().isBound(); }
    String* get_localAddress() { return impl().getLocalAddress(); }
    String* get_remoteAddress() { return impl().getRemoteAddress(); }
    int32_t get_localPort() { return impl().getLocalPort(); }
    int32_t get_remotePort() { return impl().getRemotePort(); }

private:
    DatagramSocketImpl& impl();
    std::unique_ptr<DatagramSocketImpl> m_impl;
};

} // namespace qorex
