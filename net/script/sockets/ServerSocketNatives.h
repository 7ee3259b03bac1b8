#pragma once
// The native half of zolvo.net::ServerSocket. A bound server socket owns a
// ServerSocketListener: an asynchronous object (adopted by the player's
// manager) that holds the listening descriptor and, after listen, the
// accept thread. The thread waits in poll on the descriptor and on a
// wake-up pipe, accepts, and posts each new descriptor to the main thread,
// where it becomes a connected Socket in a "connect" event.
//
// Ending: close (or the owner's end) cancels the listener and wakes the
// thread; the thread closes the listening descriptor itself as it leaves,
// so the number is never closed under a thread still inside a call on it.
// Before listen, no thread exists and the main thread closes it. A
// descriptor accepted for a socket that has closed meanwhile is closed
// with its message.
//
// The owner link is main-thread only.

#include "gc/barriers/GCMember.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "net/script/sockets/ThreadedSocket.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

struct addrinfo;

namespace coreplayer {
class PlayerCodeContext;
}

namespace qorex {

class ServerSocketObject;

// Server and datagram sockets exist for API versions above 30.
constexpr int32_t kLastApiVersionWithoutServerSockets = 30;
constexpr bool serverSocketsSupported(int32_t apiVersion) { return apiVersion > kLastApiVersionWithoutServerSockets; }

class ServerSocketListener final : public ThreadedSocket {
public:
    static constexpr int kDefaultBacklog = 128;

    ServerSocketListener(coreplayer::CorePlayer* player, ServerSocketObject* owner)
        : ThreadedSocket(player)
        , m_owner(owner)
    {
    }

    // A socket of the first entry's family (IPV6_V6ONLY for IPv6) bound to
    // its address. False for no list or an open descriptor; a failure
    // closes the new socket.
    bool bind(const addrinfo* list);
    // Listens (a backlog of 0 or less asks for 128) and starts the accept
    // thread; false when the thread could not start.
    bool startAccepting(int32_t backlog);

    // Cancels, detaches from the owner and ends the thread's wait. Main thread.
    void shutdown();
    ServerSocketObject* owner() const { return m_owner; }

    // The main thread's side of an accepted connection.
    void deliver(int descriptor);

    void onCancel() override;
    // The owner is let go of without an event (no script runs now).
    void onPlayerEnd() override;
    // Not while the owner still holds it.
    bool isDeletable() const override { return ThreadedSocket::isDeletable() && !m_owner; }

private:
    void acceptLoop();

    ServerSocketObject* m_owner;
};

class ServerSocketClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // Listening sockets exist for API versions above 30.
    bool get_isSupported();
};

class ServerSocketObject final : public coreplayer::EventDispatcherObject {
public:
    ServerSocketObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }
    // Ends the listener without an event.
    ~ServerSocketObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The code that makes the object: accepted Sockets are made as its code.
    void setCreator(coreplayer::PlayerCodeContext* context) { m_creator = context; }

    // IOError 2002 when bound, closed or holding a listener; RangeError 2003
    // for a port outside 0..65535; ArgumentError 2004 for an address that
    // is not numeric; IOError 2002 when the system refuses the bind.
    void bind(int32_t port, String* address);
    // IOError 2002 before bind; RangeError 2006 for a negative backlog.
    void listen(int32_t backlog);
    // IOError 2002 without a listener. Dispatches nothing.
    void close();
    bool get_bound() { return m_bound; }
    bool get_listening() { return m_listening; }
    // Null and 0 without a listener.
    String* get_localAddress();
    int32_t get_localPort();

    // The listener went away while this object still held it (the player
    // ends): closed, with "close" when armed and the player still runs.
    void listenerGone(ServerSocketListener* listener);
    // The same when the player's end took it, without an event.
    void listenerEnded(ServerSocketListener* listener);
    void onAccepted(int descriptor);

private:
    void shutdown(bool dispatchClose);

    ServerSocketListener* m_listener = nullptr;
    KKgc::GCMember<coreplayer::PlayerCodeContext> m_creator;
    bool m_bound = false;
    bool m_listening = false;
    bool m_closed = false;
    bool m_closeEventArmed = true;
};

} // namespace qorex
