#pragma once
// The natives of the legacy NetConnection class (class 2100, by method
// index): connect, close, call and the connection's properties, over one
// player's list of sessions. The constructor (kind 15, not connected, the
// content type) is the class's own (legacy/natives SystemObjects).
//
// connect: an object as the URL, an empty URL, an object that is not a
// NetConnection, "rtmpe:"/"rtmpte:" or a relative URL that does not
// resolve fail with "NetConnection.Connect.Failed" and answer false; so do
// "vavezizuru:" URLs and a transport that would not start, after the
// session was made (it is then destroyed). A second connect closes the
// first session (its Closed event on the same object) first. Method 300 is
// the same connect for a script-VM object, whose binder makes the session
// and hears of a refusal.
//
// Main thread only.

#include "legacy/objects/NativeCalls.h"
#include "net/script/connections/NetConnectionSession.h"

#include <functional>

namespace coreplayer {

class NetConnectionList;

// What kVisitSessions hands the player's sessions to.
class SessionVisitor {
public:
    virtual void visit(NetConnectionSession& session) = 0;

protected:
    ~SessionVisitor() = default;
};

class LegacyNetConnectionClass final : public legacy::NativeHandler {
public:
    // The class's method indices.
    enum Method : int32_t {
        kConnect = 0,
        kClose = 1,
        kCall = 2,
        kAddHeader = 3,
        kConnectedProxyType = 4,
        kUsingTLS = 5,
        kProtocol = 6,
        kNearID = 7,
        kFarID = 8,
        kNearNonce = 9,
        kFarNonce = 10,
        // connect for a script-VM NetConnection: the call's 'bridged' is
        // its SessionBinder (without one nothing happens).
        kConnectBound = 300,
        // The player's connections for a script-VM caller: the call's
        // 'bridged' is a SessionVisitor, handed each session in the list's
        // order; the result is true (a class that serves nobody leaves it
        // undefined).
        kVisitSessions = 301,
    };

    // 'facts' answers what the connecting movie is (its URL above all).
    LegacyNetConnectionClass(NetConnectionList& list, std::function<ConnectFacts()> facts)
        : m_list(list), m_facts(std::move(facts))
    {
    }

    void call(legacy::NativeCall& call) override;

    // The session of a NetConnection object, or null.
    static NetConnectionSession* sessionOf(legacy::ScriptObject* object);

private:
    void connect(legacy::NativeCall& call, SessionBinder* binder);
    void failConnect(legacy::ScriptHeap& heap, legacy::ScriptObject* object, SessionBinder* binder);
    void properties(legacy::NativeCall& call, NetConnectionSession& session);
    void peerProperty(legacy::NativeCall& call, NetConnectionSession& session);

    NetConnectionList& m_list;
    std::function<ConnectFacts()> m_facts;
};

} // namespace coreplayer
