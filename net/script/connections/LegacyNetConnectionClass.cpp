/*
 * Turns numbered script calls into work on the session that a connection object holds as its
 * native payload. Connect and the visit over the player's sessions are handled first, because they
 * need no session on the object; the remaining ids look the session up and do nothing without one.
 * A connect closes the object's old session, checks the URL, hands a new session to the list and
 * then starts it according to its kind. A refused connect reports through the binder or a
 * temporary session, while a failure after the session was made reports on that session and then
 * destroys it.
 */
#include "net/script/connections/LegacyNetConnectionClass.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/SharedData.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/PeerSessionTransport.h"

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

constexpr uint16_t kUriAttributes = 71;
constexpr int kPrototypeWalkLimit = 256;

// The object, or its first ancestor, that is not a plain object is a
// NetConnection.
bool isNetConnection(ScriptObject* object)
{
    // The limit ends the walk when plain objects form a prototype cycle. A plain object whose
    // __proto__ is a connection passes on the second step; one whose chain holds nothing but plain
    // objects ends in false.
    for (int i = 0; object && i < kPrototypeWalkLimit; ++i) {
        if (object->kind() != ScriptObject::kPlainKind)
            return object->kind() == NetConnectionSession::kLegacyKind;
        object = object->getMember("__proto__").objectValue();
    }
    return false;
}

} // namespace

NetConnectionSession* LegacyNetConnectionClass::sessionOf(ScriptObject* object)
{
    return object ? static_cast<NetConnectionSession*>(object->nativePayloadOf(NetConnectionSession::kLegacyKind)) : nullptr;
}

void LegacyNetConnectionClass::call(legacy::NativeCall& call)
{
    if (call.id == kConnect || call.id == kConnectBound) {
        SessionBinder* binder = call.id == kConnectBound ? static_cast<SessionBinder*>(call.bridged) : nullptr;
        if (call.id == kConnect || binder)
            connect(call, binder);
        return;
    }
    if (call.id == kVisitSessions) {
        if (auto* visitor = static_cast<SessionVisitor*>(call.bridged)) {
            for (NetConnectionSession* session : m_list.sessions())
                visitor->visit(*session);
            call.result = ScriptAtom::boolean(true);
        }
        return;
    }
    NetConnectionSession* session = sessionOf(call.thisObject);
    if (!session)
        return;
    switch (call.id) {
    case kClose:
        session->close();
        break;
    case kCall:
        session->sendCall(call.args);
        break;
    case kAddHeader:
        session->addHeader(call.args);
        break;
    default:
        properties(call, *session);
        break;
    }
}

void LegacyNetConnectionClass::properties(legacy::NativeCall& call, NetConnectionSession& session)
{
    qnet::RtmpConnection* transport = session.transport();
    // This range test relies on the four peer ids being consecutive, 7 to 10.
    if (call.id >= kNearID && call.id <= kFarNonce) {
        peerProperty(call, session);
        return;
    }
    // Set before the connected check, so that a session which is not connected answers null for
    // these two, while kProtocol leaves the result untouched.
    if (call.id == kConnectedProxyType || call.id == kUsingTLS)
        call.result = ScriptAtom::null();
    if (!session.isConnected() || !transport)
        return;
    switch (call.id) {
    case kConnectedProxyType: {
        static const char* const kNames[] = {"none", "HTTP", "HTTPS", "CONNECT"};
        const int mode = transport->tunnelMode();
        // A mode outside 1 to 3 falls back to the first name: 2 gives "HTTPS", while 0, -1 or 7
        // gives "none".
        call.result = call.heap.string(mode >= 1 && mode <= 3 ? kNames[mode] : kNames[0]);
        break;
    }
    case kUsingTLS:
        call.result = ScriptAtom::boolean(transport->tlsOnSocket());
        break;
    case kProtocol:
        // A peer session takes precedence over the transport's own name, but the transport must
        // still exist to get here.
        call.result = call.heap.string(session.peerSession() ? "rtmfp" : transport->protocolName());
        break;
    default:
        break;
    }
}

// The peer IDs of the adapter, and its server session's nonces while it
// runs with its groups ready; a connection without one answers nothing.
void LegacyNetConnectionClass::peerProperty(legacy::NativeCall& call, NetConnectionSession& session)
{
    PeerSessionTransport* peer = session.peerSession();
    if (!peer)
        return;
    RtmfpConnection& adapter = peer->adapter();
    // Until both conditions hold, the nonces read as empty strings; the peer IDs are answered
    // regardless.
    const bool noncesKnown = adapter.state() == RtmfpConnection::kRunning && peer->groupsReady();
    std::string text;
    switch (call.id) {
    case kNearID:
        text = adapter.nearID();
        break;
    case kFarID:
        text = adapter.farID();
        break;
    case kNearNonce:
        text = noncesKnown ? adapter.nearNonce() : std::string();
        break;
    // Stands for kFarNonce alone, as properties lets no other id through.
    default:
        text = noncesKnown ? adapter.farNonce() : std::string();
        break;
    }
    call.result = call.heap.string(text);
}

void LegacyNetConnectionClass::failConnect(legacy::ScriptHeap& heap, ScriptObject* object, SessionBinder* binder)
{
    // With a binder the refusal goes to it and no status is dispatched here.
    if (binder) {
        binder->refuseConnect();
        return;
    }
    // A session for the report only, never linked.
    NetConnectionSession report(m_list, heap, object, NetConnectionSession::Kind::Null);
    report.dispatchStatus("NetConnection.Connect.Failed", "error");
}

void LegacyNetConnectionClass::connect(legacy::NativeCall& call, SessionBinder* binder)
{
    ScriptObject* self = call.thisObject;
    if (!self || call.args.empty())
        return;
    // Keeps the object alive while closing the old session and reporting status, which can run
    // script.
    legacy::ScriptObjectRoot hold(self);
    if (NetConnectionSession* old = sessionOf(self)) {
        // A connect made from within the old session's status handling is ignored: that session
        // stays open and the result is left unset.
        if (old->inStatus())
            return;
        // Closed as by close; the frame service lets it go.
        old->close();
    }
    // From here on each early return answers false; true is set once the session is in place.
    call.result = ScriptAtom::boolean(false);
    const ScriptAtom first = call.arg(0);
    if (first.isObject()) {
        failConnect(call.heap, self, binder);
        return;
    }
    // Null and undefined both ask for a connection without a server. An empty string does not: it
    // also gives an empty text, but fails below.
    const bool nullConnection = first.isNull() || first.isUndefined();
    const std::string text = nullConnection ? std::string() : legacy::atomToCString(first, call.heap.rules());
    // Done before the remaining checks, so a connect that fails on an empty URL has still replaced
    // uri. For a null connection, uri keeps the null or undefined that was passed.
    if (!legacy::isSharedData(*self)) {
        self->deleteVariable("zpadInfo");
        self->setMemberByName("uri", nullConnection ? first : call.heap.string(text), kUriAttributes);
    }
    if ((!nullConnection && text.empty()) || !isNetConnection(self) || !isPlainRtmpScheme(text)) {
        failConnect(call.heap, self, binder);
        return;
    }
    const ConnectProtocol protocol = connectProtocolOf(text);
    const ConnectFacts facts = m_facts ? m_facts() : ConnectFacts();
    // Resolution works on a copy, because the text as given is still needed for the scheme checks
    // and for startServer.
    std::string resolvedText = text;
    bool resolved = false;
    if (!nullConnection) {
        resolved = resolveConnectUrl(resolvedText, facts.movieUrl);
        // A bare RTMFP address may stay unresolved. It then remains a Server connection, since
        // Remoting needs a resolved URL.
        if (!resolved && !isBareRtmfp(text)) {
            failConnect(call.heap, self, binder);
            return;
        }
    }
    NetConnectionSession::Kind kind = NetConnectionSession::Kind::Server;
    if (nullConnection)
        kind = NetConnectionSession::Kind::Null;
    else if (protocol == ConnectProtocol::Remoting && resolved)
        kind = NetConnectionSession::Kind::Remoting;
    // The list takes the session over, so the failure paths below go through its destroy and must
    // not use the pointer afterwards.
    NetConnectionSession* session = m_list.add(
        binder ? binder->bindSession(m_list, call.heap, self, kind) : std::make_unique<NetConnectionSession>(m_list, call.heap, self, kind));
    // The object may have passed isNetConnection through its prototype alone, so it is given the
    // kind itself.
    self->setKind(NetConnectionSession::kLegacyKind);
    if (!nullConnection && isRefusedScheme(text)) {
        session->dispatchStatus("NetConnection.Connect.Failed", "error");
        m_list.destroy(session);
        return;
    }
    if (kind == NetConnectionSession::Kind::Server) {
        const UrlResolution url(resolvedText);
        // Dropping the URL argument cannot overrun, as an empty argument list returned at the top.
        if (!session->startServer(text, url, protocol, facts, call.args.subspan(1))) {
            session->dispatchStatus("NetConnection.Connect.Failed", "error");
            m_list.destroy(session);
            return;
        }
    }
    call.result = ScriptAtom::boolean(true);
    if (kind == NetConnectionSession::Kind::Null)
        session->reportConnectResult(true);
    else if (kind == NetConnectionSession::Kind::Remoting)
        session->startRemoting(resolvedText);
}

} // namespace coreplayer
