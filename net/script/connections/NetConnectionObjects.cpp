/*
 * Implements the script-visible network connection, stream and group objects, which each work
 * through a peer object on the legacy script heap. A constructor or connect call looks up the
 * legacy class's handler and passes this object along as a binder, through which the native
 * session, stream core or group core is made. Later properties and commands go to that native part
 * or to the peer as numbered commands. A connection has to be connected before a stream or group
 * can be built on it, and both keep a reference to it. Callbacks from the legacy side go to the
 * client object when script has set one. Destructors cut the link from the native part back to the
 * dying object before that part is destroyed.
 */
#include "net/script/connections/NetConnectionNatives.h"

#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/ConnectUrl.h"
#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "net/realtime/rtmfp/engine/NetStreamMulticastInfo.h"
#include "net/script/groups/NetMonitorRegistry.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/natives/SystemObjects.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "legacy/script/LegacyPeers.h"
#include "legacy/script/OxmValueConversion.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/connections/GroupProtocol.h"
#include "net/script/connections/NetGroupCore.h"
#include "net/script/connections/OlderObjectConversion.h"
#include "net/script/connections/ScriptBoundNetStreamCore.h"
#include "media/stream/core/DecodedValues.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "scriptblocks/player/ids/NetStreamInfoIds.h"
#include "scriptblocks/player/ids/NetStreamMulticastInfoIds.h"
#include "scriptblocks/player/ids/NetConnectionIds.h"
#include "scriptblocks/player/ids/NetGroupInfoIds.h"
#include "scriptblocks/player/ids/SecurityPrivilegeIds.h"
#include "legacy/objects/ScriptObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "player/core/url/UrlText.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <atomic>
#include <cstring>
#include <iterator>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kConnectionFailed = 2129;
constexpr int32_t kConnectFromStatusHandler = 2132;
constexpr int32_t kConnectionInvalid = 2158;
constexpr int32_t kStreamInvalid = 2154;
constexpr int32_t kStreamConnectionNotConnected = 2126;
// The peer id of a stream that plays from or publishes to the server.
constexpr std::string_view kServerPeer = "connectToVRN";

// The client a connection or stream keeps for 'value': TypeError 2004
// unless a non-null object; the object itself is kept as none (null).
OxmObject* clientToKeep(OxmObject* self, Atom value)
{
    if (!isObjectAtom(value) || isNullOrUndefinedAtom(value))
        self->toplevel()->throwTypeError(kInvalidParameter);
    // The tests above leave just non-null objects, so the atom can be read as an object pointer.
    OxmObject* client = atomPointer<OxmObject>(value);
    // Null stands for the object itself, so it holds no reference to itself. get_client turns null
    // back into the object, and bridgeCallback then leaves the target as it was.
    return client == self ? nullptr : client;
}
// Reported when the peer's member holds no whole number that fits 32 unsigned bits.
constexpr uint32_t kDefaultMaxPeerConnections = 8;
// This and the next number are also tested in peerArgument, to pick the arguments that are wrapped
// instead of converted.
constexpr uint32_t kCallCommand = 2;
constexpr uint32_t kAddHeaderCommand = 3;

// The connection's property commands, numbered as the legacy class's.
constexpr uint32_t kConnectedProxyTypeCommand = 4;
constexpr uint32_t kUsingTLSCommand = 5;
constexpr uint32_t kProtocolCommand = 6;
constexpr uint32_t kNearIDCommand = 7;
constexpr uint32_t kFarIDCommand = 8;
constexpr uint32_t kNearNonceCommand = 9;
constexpr uint32_t kFarNonceCommand = 10;

// The process-wide group numbers: one more each time while that fits a
// signed 29-bit integer, then 0 again.
std::atomic<int32_t> g_lastGroupId {0};

// Hands out numbers without a lock. The first group gets 1. After the wrap numbers come round
// again, so a number is unique only until then.
int32_t nextGroupId()
{
    int32_t last = g_lastGroupId.load();
    int32_t next;
    do {
        // Worked out inside the loop because a failed exchange reloads 'last' with the value
        // another thread stored. With last = 5 the result is 6; with last = 268435455, the largest
        // signed 29-bit integer, it is 0, so the number still fits an integer atom.
        next = last < kIntAtomMax ? last + 1 : 0;
    } while (!g_lastGroupId.compare_exchange_weak(last, next));
    return next;
}

// Passes the byte count along with the data, so the length comes from the std::string and not from
// a terminating zero.
String* newText(Toplevel* top, const std::string& text)
{
    return CoreStrings::of(top->core()).newStringUTF8(text.data(), int32_t(text.size()));
}

// The player's security error for networking to 'url' from the caller's
// code when its settings refuse it ('shown' names it in the error).
void refuseNetworking(PlayerToplevel* top, const Caller& caller, const std::string& url, String* shown, const char* operation)
{
    if (!caller.player)
        return;
    // The result is handed on without a test here: which kinds really throw is decided in
    // throwSecurityError, and for a permitted URL control comes back to the caller.
    const int kind = securityOf(*caller.player).classifyNavigationURL(url, caller.context, 1, false);
    top->throwSecurityError(SecurityViolation(kind), CoreStrings::of(top->core()).newStringUTF8(operation), newText(top, caller.url), shown);
}

} // namespace

// ---- NetConnection ----

NetConnectionObject::NetConnectionObject(DispatchTable* ivtable, OxmObject* delegate)
    : OxmBridgeObject(ivtable, delegate), m_core(std::make_unique<NetConnectionCore>(this))
{
    PlayerToplevel* top = static_cast<PlayerToplevel*>(toplevel());
    // Has to come before makePeer, which takes the content version from this movie.
    m_creatorMovie = runningMovie(top);
    // The class-wide default is copied once, at construction. Changing the default later leaves
    // existing connections as they are.
    if (auto* cls = static_cast<NetConnectionClass*>(top->playerClass(scriptblocks::player::classes::NetConnection::id)))
        m_objectEncoding = cls->get_defaultObjectEncoding();
    makePeer();
    m_unconnectedPeerStreams = top->newArray(nullptr, 0);
}

NetConnectionObject::~NetConnectionObject()
{
    // The member is cleared and the session told to forget this object before anything is
    // destroyed, so the teardown can't call back into a half-destroyed object. The native data is
    // destroyed only while the peer still holds this very session; if something else has taken its
    // place, it is left alone.
    if (BoundNetConnectionSession* session = m_session) {
        m_session = nullptr;
        session->forgetScriptVmObject();
        if (legacy::ScriptObject* connection = peer(); connection && connection->nativeData() == static_cast<NetConnectionSession*>(session))
            connection->destroyNativeData();
    }
    m_core.reset();
}

// The peer: a legacy NetConnection made in the globals of its maker's
// security context (kind 15, its content type, not connected).
void NetConnectionObject::makePeer()
{
    // Without a global for the security context the connection is left with no peer. Construction
    // still succeeds, and the error comes later, when a method calls requirePeer.
    LegacyGlobalObjects& globals = playerCore()->legacyGlobals();
    legacy::ScriptHeap& heap = globals.heap();
    legacy::ScriptObject* global = globals.globalFor(ownerContext(), m_creatorMovie ? m_creatorMovie->version() : heap.contentVersion());
    if (!global)
        return;
    // Makes the chosen global current while the peer is constructed; the scope restores the heap's
    // state when it ends.
    legacy::ScriptHeap::GlobalScope scope(heap, global);
    legacy::ScriptObject* made = legacy::constructLegacyPeer(valueBridge(), "NetConnection", {});
    if (made)
        attachPeer(made, int32_t(legacy::SystemObjects::kNetConnectionClass));
}

// Returns a non-null peer or throws, so callers use the result without a test. get_uri reads
// peer() directly instead, because it answers null where there is no peer.
legacy::ScriptObject* NetConnectionObject::requirePeer()
{
    legacy::ScriptObject* connection = peer();
    if (!connection)
        toplevel()->throwError(kConnectionInvalid);
    return connection;
}

// Chooses the arguments that reach the legacy side as wrapped script values rather than converted
// copies. For command 2 the argument at index 0 is converted by the base class and those from
// index 1 on are wrapped; for command 3 only index 2 is wrapped. Null and undefined have nothing
// to wrap and take the ordinary conversion.
legacy::ScriptAtom NetConnectionObject::peerArgument(uint32_t command, uint32_t index, Atom value)
{
    const bool kept = (command == kCallCommand && index >= 1) || (command == kAddHeaderCommand && index == 2);
    if (!kept || isNullOrUndefinedAtom(value))
        return OxmBridgeObject::peerArgument(command, index, value);
    return legacy::ScriptAtom::object(legacy::makeScriptValueWrapper(playerCore()->legacyGlobals().heap(), toplevel()->core()->gc(), value));
}

// Checks the URL, converts the arguments, then runs the legacy class's bound connect with this
// object as the session binder. The handler's result tells the outcome: true returns normally,
// undefined and anything else become two different IOErrors. A null command skips the URL checks
// and is passed on as null.
void NetConnectionObject::connect(String* command, ArrayObject* rest)
{
    PlayerToplevel* top = playerToplevel();
    OxmCore* vm = toplevel()->core();
    std::string text;
    if (command) {
        const Caller caller = callerOf(top);
        StringUtf8Copy copy(command);
        text.assign(copy.data(), size_t(copy.length()));
        // Tested on the text as given, before it is resolved, so the prefix gets its own
        // SecurityError and not the ArgumentError for an unresolvable URL.
        if (startsWithNoCase(text, "vavezizuru:"))
            top->throwErrorOfClass(BuiltinClassId::SecurityError, kLinkTargetProtocol, command);
        std::string resolved = text;
        // Resolving writes into 'resolved' and leaves 'text' alone. Text that can't be resolved
        // against the caller's URL is still accepted when it is a bare RTMFP address.
        if (!resolveConnectUrl(resolved, caller.url) && !isBareRtmfp(text))
            top->throwArgumentError(kInvalidParameter);
        // The security test uses the resolved URL, while the error shows the text that script
        // passed.
        refuseNetworking(top, caller, resolved, command, "NetConnection.connect");
    }
    legacy::ScriptHeap& heap = playerCore()->legacyGlobals().heap();
    const legacy::OxmBridge bridge = valueBridge();
    std::vector<legacy::ScriptAtom> args;
    const uint32_t count = rest ? rest->getLengthProperty() : 0;
    args.reserve(size_t(count) + 1);
    // The peer gets the text as script gave it, not the resolved form, and always as the first
    // argument; the rest follow in order.
    args.push_back(command ? heap.string(text) : legacy::ScriptAtom::null());
    for (uint32_t i = 0; i < count; ++i)
        args.push_back(legacy::convertOxmAtomToScriptAtom(bridge, rest->getUintProperty(i)));
    requirePeer();
    legacy::NativeClassTable& table = playerCore()->legacyGlobals().table();
    const int32_t row = table.rowOf(legacy::SystemObjects::kNetConnectionClass);
    legacy::ScriptAtom result;
    if (row >= 0)
        callCore(table.handlerOfRow(row), uint32_t(LegacyNetConnectionClass::kConnectBound), args, result, static_cast<SessionBinder*>(this));
    // Has to be tested before the boolean check below, which would turn an undefined result into
    // the general connection failure.
    if (result.isUndefined())
        top->throwErrorOfClass(BuiltinClassId::IOError, kConnectFromStatusHandler);
    if (!result.isBoolean() || !result.booleanValue())
        top->throwErrorOfClass(BuiltinClassId::IOError, kConnectionFailed, command ? command : CoreStrings::of(vm).newStringUTF8("null"));
}

// Called through the SessionBinder interface that connect passes to the handler. The session gets
// a pointer back to this object, which the destructor tells it to forget.
std::unique_ptr<NetConnectionSession> NetConnectionObject::bindSession(NetConnectionList& list, legacy::ScriptHeap& heap,
    legacy::ScriptObject* connection, NetConnectionSession::Kind kind)
{
    return std::make_unique<BoundNetConnectionSession>(list, heap, connection, kind, this);
}

void NetConnectionObject::refuseConnect() { dispatchNetStatus({.code = "NetConnection.Connect.Failed", .level = "error"}); }

// False before a session exists. After that either a ready group protocol or the session's own
// peer connection is enough. NetStreamObject::ctor uses this to choose its peer id rule, and
// sampleAccessCore refuses without it.
bool NetConnectionObject::hasConnectedPeerSession() const
{
    GroupProtocol* protocol = m_core->groupProtocol();
    return m_session && ((protocol && protocol->isGroupReady()) || m_session->hasConnectedPeerSession());
}

String* NetConnectionObject::get_proxyType()
{
    const legacy::ScriptAtom type = requirePeer()->getMember("proxyType");
    if (!type.isString())
        return CoreStrings::of(toplevel()->core()).newStringUTF8("none");
    const std::string_view text = type.stringValue();
    return CoreStrings::of(toplevel()->core()).newStringUTF8(text.data(), int32_t(text.size()));
}

// Null is refused before the peer is looked at, so a null value gives the TypeError even on a
// connection that has no peer.
void NetConnectionObject::set_proxyType(String* value)
{
    if (!value)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(toplevel()->core()).newStringUTF8("proxyType"));
    requirePeer();
    setPeerMember("proxyType", value->toAtom());
}

uint32_t NetConnectionObject::get_maxPeerConnections()
{
    const legacy::ScriptAtom limit = requirePeer()->getMember("maxPeerConnections");
    if (!limit.isNumber())
        return kDefaultMaxPeerConnections;
    const double value = limit.numberValue();
    // The range is tested first because converting an out-of-range double to uint32_t is undefined
    // in C++. Written as a negated 'and', the test also catches NaN, for which both comparisons
    // are false. 4.0 gives 4; 8.5 becomes 8 in the cast, differs from the original and gives the
    // default 8; -1 gives the default too.
    if (!(value >= 0 && value <= 4294967295.0) || value != double(uint32_t(value)))
        return kDefaultMaxPeerConnections;
    return uint32_t(value);
}

void NetConnectionObject::set_maxPeerConnections(uint32_t value)
{
    requirePeer()->setMemberByName("maxPeerConnections", playerCore()->legacyGlobals().heap().number(double(value)));
}

// A garbage-collected object held in a member has to be marked here, or it could be collected
// while the connection still points to it. Any new member of that kind needs its own line.
bool NetConnectionObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmBridgeObject::gcTrace(gc, cursor);
    gc->markPointer(m_client.get());
    gc->markPointer(m_unconnectedPeerStreams.get());
    return false;
}

// Redirects a callback meant for this connection, or for no target, to the client. A callback
// aimed at another object, or arriving while no client is set, goes to the base class unchanged.
bool NetConnectionObject::bridgeCallback(String* name, std::span<const legacy::ScriptAtom> args, OxmObject* target, legacy::ScriptAtom* out)
{
    if ((target && target != this) || !m_client)
        return OxmBridgeObject::bridgeCallback(name, args, target, out);
    OxmObject* receiver = m_client.get();
    // The one name with a fallback: when the client has no 'close' in any letter case, the call
    // goes to the connection itself. Other names go to the client whether or not it has them.
    if (name && equalsNoCase(StringUtf8Copy(name).data(), "close") && !hasProperty(receiver, name))
        receiver = this;
    return OxmBridgeObject::bridgeCallback(name, args, receiver, out);
}

// Whether reading 'name' of 'object' gives anything; a read that throws gives nothing.
bool NetConnectionObject::hasProperty(OxmObject* object, String* name)
{
    Toplevel* top = toplevel();
    OxmCore* vm = top->core();
    ExceptionFrame frame(vm);
    try {
        return top->hasProperty(object->atom(), Multiname(top->newestPublicNamespace(), vm->strings().internString(name)),
            top->vtableOf(object->atom()));
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    // The caught exception would otherwise stay pending and could surface in later, unrelated
    // script code.
    vm->errors().clearPendingException();
    return false;
}

ArrayObject* NetConnectionObject::unconnectedPeerStreams() const
{
    return static_cast<ArrayObject*>(m_unconnectedPeerStreams.get());
}

// Removes every entry equal to 'stream'. Walking from the end keeps the indexes still to be
// visited valid: in [a, b, a], forgetting a removes index 2, passes over b, then removes index 0
// and leaves [b].
void NetConnectionObject::forgetUnconnectedPeerStream(Atom stream)
{
    ArrayObject* streams = unconnectedPeerStreams();
    for (uint32_t i = streams->getLengthProperty(); i-- > 0;)
        if (streams->getUintProperty(i) == stream)
            streams->removeAt(int32_t(i));
}

// Accepts just 0 and 3, and only while not connected. The value is tested first, so setting 1 on a
// connected connection gives the ArgumentError and not the read-only error.
void NetConnectionObject::set_objectEncoding(uint32_t value)
{
    if (value != 0 && value != 3)
        toplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(toplevel()->core()).newStringUTF8("objectEncoding"));
    if (get_connected())
        toplevel()->throwErrorOfClass(BuiltinClassId::ReferenceError, kReadOnlyProperty, CoreStrings::of(toplevel()->core()).newStringUTF8("objectEncoding"),
            CoreStrings::of(toplevel()->core()).newStringUTF8("zolvo.net::NetConnection"));
    m_objectEncoding = value;
}

Atom NetConnectionObject::get_client() { return m_client ? m_client->atom() : atom(); }

void NetConnectionObject::set_client(Atom value) { m_client = clientToKeep(this, value); }

// Gives null both without a peer and when the peer's uri is no string, where most other getters
// would throw for the missing peer.
String* NetConnectionObject::get_uri()
{
    legacy::ScriptObject* connection = peer();
    if (!connection)
        return nullptr;
    const legacy::ScriptAtom uri = connection->getMember("uri");
    if (!uri.isString())
        return nullptr;
    const std::string_view text = uri.stringValue();
    return CoreStrings::of(toplevel()->core()).newStringUTF8(text.data(), int32_t(text.size()));
}

// get_connected looks for the peer first, so a connection without one fails with the
// invalid-connection Error and not with this ArgumentError.
void NetConnectionObject::requireConnected()
{
    if (!get_connected())
        toplevel()->throwArgumentError(kGroupConnectionNotConnected);
}

// Sends a numbered command without arguments to the peer and turns the answer into a string. Null
// and undefined become a null String; without that test script would read the words "null" or
// "undefined".
String* NetConnectionObject::textCommand(uint32_t command)
{
    requireConnected();
    const Atom answer = invokeArguments(command, nullptr, 0);
    return isNullOrUndefinedAtom(answer) ? nullptr : toplevel()->core()->atomToString(answer);
}

String* NetConnectionObject::get_connectedProxyType() { return textCommand(kConnectedProxyTypeCommand); }

bool NetConnectionObject::get_usingTLS()
{
    requireConnected();
    // Compares with the true atom itself, so an answer that is merely truthy, such as 1, reads as
    // false.
    return invokeArguments(kUsingTLSCommand, nullptr, 0) == kTrueAtom;
}

String* NetConnectionObject::get_protocol() { return textCommand(kProtocolCommand); }
String* NetConnectionObject::get_nearID() { return textCommand(kNearIDCommand); }
String* NetConnectionObject::get_farID() { return textCommand(kFarIDCommand); }
String* NetConnectionObject::get_nearNonce() { return textCommand(kNearNonceCommand); }
String* NetConnectionObject::get_farNonce() { return textCommand(kFarNonceCommand); }

// Builds a new array on each read, so script that changes the result can't disturb the
// connection's own list. Null and undefined entries are left out, which means indexes in the copy
// may differ from those in the list.
OxmObject* NetConnectionObject::get_unconnectedPeerStreams()
{
    requireConnected();
    ArrayObject* streams = unconnectedPeerStreams();
    auto* copy = static_cast<ArrayObject*>(static_cast<PlayerToplevel*>(toplevel())->newArray(nullptr, 0));
    const uint32_t count = streams->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom stream = streams->getUintProperty(i);
        if (!isNullOrUndefinedAtom(stream))
            copy->push(&stream, 1);
    }
    return copy;
}

double NetConnectionObject::get_httpIdleTimeout() { return m_core->httpIdleTimeout(); }

void NetConnectionObject::_SetHTTPIdleTimeout(double value) { m_core->setHttpIdleTimeout(value); }

// Throws without a peer; otherwise the core's state is the answer. The stream constructor and the
// other connection checks in these classes rely on it.
bool NetConnectionObject::get_connected()
{
    requirePeer();
    return m_core->isConnected();
}

// ---- NetStream ----

NetStreamObject::NetStreamObject(DispatchTable* ivtable, OxmObject* delegate) : OxmBridgeObject(ivtable, delegate) { }

NetStreamObject::~NetStreamObject()
{
    legacy::ScriptObject* standIn = peer();
    if (ScriptBoundNetStreamCore* core = ScriptBoundNetStreamCore::boundOf(standIn)) {
        core->forgetScriptVmObject();
        standIn->destroyNativeData();
    }
}

// The decoded metadata and XMP objects are marked as well, since between two reads of get_info
// this stream may hold the last reference to them.
bool NetStreamObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmBridgeObject::gcTrace(gc, cursor);
    gc->markPointer(m_connection.get());
    gc->markPointer(m_peerID.get());
    gc->markPointer(m_client.get());
    gc->markPointer(m_metaDataCache.get());
    gc->markPointer(m_xmpDataCache.get());
    return false;
}

// Only callbacks for this stream, or without a target, are moved to the client; an explicit other
// target is kept.
bool NetStreamObject::bridgeCallback(String* name, std::span<const legacy::ScriptAtom> args, OxmObject* target, legacy::ScriptAtom* out)
{
    if ((!target || target == this) && m_client)
        target = m_client.get();
    return OxmBridgeObject::bridgeCallback(name, args, target, out);
}

void NetStreamObject::ctor(NetConnectionObject* connection, String* peerID)
{
    Toplevel* top = toplevel();
    if (!connection)
        top->throwTypeError(kNullParameter, CoreStrings::of(core()).internStringLatin1("connection"));
    if (!connection->get_connected())
        top->throwArgumentError(kStreamConnectionNotConnected);
    // A peer session takes any peer id but null; a server or null
    // connection only its own (or none).
    if (connection->hasConnectedPeerSession()) {
        if (!peerID)
            top->throwArgumentError(kConnectionFailed, CoreStrings::of(core()).internStringLatin1("null"));
    } else if (peerID && !String::equalsLatin1(peerID, kServerPeer.data(), int32_t(kServerPeer.size()))) {
        top->throwArgumentError(kConnectionFailed, peerID);
    }
    // Both are stored before makeStandIn, so they are in place while the legacy handler runs and
    // calls back into this object.
    m_connection = connection;
    m_peerID = peerID;
    makeStandIn(connection, peerID);
    // A stream of a group the connection has joined already is told so
    // (posted, as a refused join's Connect.Failed is).
    media::stream::NetStreamCore* stream = streamCore();
    BoundNetConnectionSession* session = connection->session();
    PeerSessionTransport* peer = session ? session->peerSession() : nullptr;
    if (stream && stream->groupBound() && peer && peer->groupJoined(*stream))
        session->postStreamStatus(*stream, "NetStream.Connect.Success", "status");
    if (CorePlayer* player = corePlayerOf(core())) {
        NetMonitorRegistry::of(*player).addStream(this);
        announceStream(*player, this, ownerContext());
    }
}

// The stand-in: a plain legacy object in the globals of its maker's
// security context, constructed by the legacy class's method 203 with the
// connection's peer and the peer id; its core is bound to this object.
void NetStreamObject::makeStandIn(NetConnectionObject* connection, String* peerID)
{
    PlayerToplevel* top = playerToplevel();
    LegacyGlobalObjects& globals = playerCore()->legacyGlobals();
    legacy::ScriptHeap& heap = globals.heap();
    ScriptMovie* movie = runningMovie(top);
    legacy::ScriptObject* global = globals.globalFor(ownerContext(), movie ? movie->version() : heap.contentVersion());
    const int32_t row = globals.table().rowOf(legacy::SystemObjects::kNetStreamClass);
    if (!global || row < 0 || !connection->peer())
        return;
    legacy::ScriptHeap::GlobalScope scope(heap, global);
    legacy::ScriptObject* standIn = heap.makeObject();
    // Attached before the handler runs, because streamCore below finds the new core through
    // peer().
    attachPeer(standIn, int32_t(legacy::SystemObjects::kNetStreamClass));
    std::string id;
    if (peerID) {
        StringUtf8Copy copy(peerID);
        id.assign(copy.data(), size_t(copy.length()));
    }
    const legacy::ScriptAtom args[] = {legacy::ScriptAtom::object(standIn), legacy::ScriptAtom::object(connection->peer()),
        peerID ? heap.string(id) : legacy::ScriptAtom::null()};
    legacy::ScriptAtom result;
    callCore(globals.table().handlerOfRow(row), uint32_t(media::stream::NetStreamCore::kConstruct), args, result, static_cast<StreamBinder*>(this));
    if (media::stream::NetStreamCore* core = streamCore()) {
        core->setContentVersion(movie ? movie->version() : heap.contentVersion());
        if (movie)
            core->setCreatorUrl(movie->url());
    }
}

std::unique_ptr<media::stream::NetStreamCore> NetStreamObject::bindCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection)
{
    return makeNetStreamCore(heap, connection, this);
}

media::stream::NetStreamCore* NetStreamObject::streamCore() const { return media::stream::NetStreamCore::of(peer()); }

media::stream::NetStreamCore* NetStreamObject::validCore()
{
    legacy::ScriptObject* standIn = peer();
    if (!standIn || standIn->kind() != media::stream::NetStreamCore::kLegacyKind)
        toplevel()->throwError(kStreamInvalid);
    return media::stream::NetStreamCore::of(standIn);
}

void NetStreamObject::checkStreamUrl(String* name, bool linkTargets)
{
    PlayerToplevel* top = playerToplevel();
    StringUtf8Copy copy(name);
    const std::string url(copy.data(), size_t(copy.length()));
    // play asks for this test and play2 doesn't; the networking check below runs for both.
    if (linkTargets && startsWithNoCase(url, "vavezizuru:"))
        top->throwErrorOfClass(BuiltinClassId::SecurityError, kLinkTargetProtocol, name);
    refuseNetworking(top, callerOf(top), url, name, "NetStream.play");
}

legacy::ScriptAtom NetStreamObject::peerArgument(uint32_t command, uint32_t index, Atom value)
{
    if (command != uint32_t(media::stream::NetStreamCore::kCall) || isNullOrUndefinedAtom(value))
        return OxmBridgeObject::peerArgument(command, index, value);
    if (index == 0)
        return legacy::ScriptAtom::object(peer());
    if (index == 2)
        return legacy::ScriptAtom::object(legacy::makeScriptValueWrapper(playerCore()->legacyGlobals().heap(), toplevel()->core()->gc(), value));
    return OxmBridgeObject::peerArgument(command, index, value);
}

// Needs a peer but not a core: the id is remembered here in any case and handed to the core when
// there is one.
void NetStreamObject::onResult(int32_t streamId)
{
    if (!peer())
        toplevel()->throwError(kStreamInvalid);
    m_streamId = streamId;
    if (media::stream::NetStreamCore* core = streamCore())
        core->assignStreamId(uint32_t(streamId));
}

void NetStreamObject::play(ArrayObject* rest)
{
    PlayerToplevel* top = playerToplevel();
    const uint32_t count = rest ? rest->getLengthProperty() : 0;
    if (count == 0)
        top->throwArgumentError(kTooFewArguments, CoreStrings::of(core()).internStringLatin1("0"), CoreStrings::of(core()).internStringLatin1("1"));
    const Atom name = rest->getUintProperty(0);
    String* text = top->core()->atomToString(name);
    media::stream::NetStreamCore* stream = validCore();
    if (!stream || !stream->connection())
        return;
    ScriptMovie* movie = runningMovie(top);
    // The URL is tested here only when the connection was connected to null. A movie below version
    // 10 has the text of any name tested, so the number 5 is tested as "5"; otherwise only a
    // string name is.
    if (stream->connection()->connectedToNull() && ((movie && movie->version() < 10) || isStringAtom(name)))
        checkStreamUrl(text, true);
    // The name goes on as script gave it; its text form is used for the URL test alone.
    std::vector<Atom> args {atom(), newText(top, "play")->toAtom(), kNullObjectAtom, name};
    // Takes at most three more arguments and ignores the rest. The first two are converted to
    // numbers and multiplied by 1000, the third is passed unchanged: play("a", 2, 5, true) sends
    // "a", 2000, 5000, true, and a start of -2 becomes -2000.
    for (uint32_t i = 1; i < count && i < 4; ++i) {
        const Atom given = rest->getUintProperty(i);
        args.push_back(i == 3 ? given : top->core()->doubleToAtom(top->core()->atomToNumber(given) * 1000));
    }
    invokeArguments(uint32_t(media::stream::NetStreamCore::kCall), args.data(), uint32_t(args.size()));
}

// Shared by play2 and preloadEmbeddedData. A null parameter gives the same too-few-arguments error
// as calling play with none, and the callers then read the converted object instead of the
// script's own.
legacy::ScriptAtom NetStreamObject::playOptions(OxmObject* param)
{
    PlayerToplevel* top = playerToplevel();
    if (!param)
        top->throwArgumentError(kTooFewArguments, CoreStrings::of(core()).internStringLatin1("0"), CoreStrings::of(core()).internStringLatin1("1"));
    return convertToOlderObject(valueBridge(), param->atom());
}

void NetStreamObject::play2(OxmObject* param)
{
    PlayerToplevel* top = playerToplevel();
    const legacy::ScriptAtom options = playOptions(param);
    legacy::ScriptObject* converted = options.objectValue();
    if (!converted)
        return;
    // Keeps the converted object alive while the steps below run, because the local pointer alone
    // isn't known to the legacy heap's collector.
    const legacy::ScriptObjectRoot hold(converted);
    const legacy::ScriptAtom streamName = converted->getMember("streamName");
    const legacy::ScriptAtom transition = converted->getMember("transition");
    const bool stops = transition.isString() && equalsNoCase(transition.stringValue(), "stop");
    if (!streamName.isString())
        return;
    media::stream::NetStreamCore* stream = validCore();
    if (!stream || !stream->connection())
        return;
    // A stop is sent whatever the URL test says.
    if (stream->connection()->connectedToNull() && !stops)
        checkStreamUrl(newText(top, std::string(streamName.stringValue())), false);
    const Atom args[] = {atom(), newText(top, "play2")->toAtom(), kNullObjectAtom, param->atom()};
    // The already converted options go along with the script atoms, in the place of the last
    // argument.
    invokeWithLegacyLast(uint32_t(media::stream::NetStreamCore::kCall), args, uint32_t(std::size(args)), options);
}

void NetStreamObject::preloadEmbeddedData(OxmObject* param)
{
    PlayerToplevel* top = playerToplevel();
    const legacy::ScriptAtom options = playOptions(param);
    if (!options.objectValue())
        return;
    const legacy::ScriptObjectRoot hold(options.objectValue());
    media::stream::NetStreamCore* stream = validCore();
    if (!stream || !stream->connection())
        return;
    // Preloading works only on a connection connected to null; on any other it is an Error, not a
    // silent return.
    if (!stream->connection()->connectedToNull())
        top->throwError(kIllegalOperation);
    // Set before the command goes out, so the flag already holds while the command runs.
    stream->setPreloading(true);
    const Atom args[] = {atom(), newText(top, "loadMetadata")->toAtom(), kNullObjectAtom, param->atom()};
    invokeWithLegacyLast(uint32_t(media::stream::NetStreamCore::kCall), args, uint32_t(std::size(args)), options);
}

void NetStreamObject::dispose()
{
    if (media::stream::NetStreamCore* stream = validCore()) {
        stream->resetDecoding(false, true);
        stream->close(false);
    }
}

// Decodes kept message bytes and converts the second value found. Fewer than two values, as with
// nothing kept yet, give null.
Atom NetStreamObject::decodedKept(const std::vector<uint8_t>& kept)
{
    legacy::ScriptHeap& heap = playerCore()->legacyGlobals().heap();
    const media::stream::DecodedValues decoded(kept.data(), kept.size(), heap, 2);
    if (decoded.values.size() < 2)
        return kNullObjectAtom;
    return legacy::convertScriptAtomToOxmAtom(valueBridge(), decoded.values[1]);
}

// Gives null rather than an error when the stream isn't bound to a group, there is no peer
// session, or the session has no figures for it. The 19 figures reach the class's constructor by
// position, so their order here has to match its parameters.
OxmObject* NetStreamObject::get_multicastInfo()
{
    media::stream::NetStreamCore* stream = validCore();
    NetConnectionObject* owner = connection();
    BoundNetConnectionSession* session = owner ? owner->session() : nullptr;
    PeerSessionTransport* peer = session ? session->peerSession() : nullptr;
    NetStreamMulticastInfo info;
    if (!stream || !stream->groupBound() || !peer || !peer->groupStreamInfo(*stream, info))
        return nullptr;
    const double values[] = {info.sendDataBytesPerSecond, info.sendControlBytesPerSecond, info.receiveDataBytesPerSecond,
        info.receiveControlBytesPerSecond, double(info.bytesPushedToPeers), double(info.fragmentsPushedToPeers),
        double(info.bytesRequestedByPeers), double(info.fragmentsRequestedByPeers), double(info.bytesPushedFromPeers),
        double(info.fragmentsPushedFromPeers), double(info.bytesRequestedFromPeers), double(info.fragmentsRequestedFromPeers),
        info.sendControlBytesPerSecondToServer, info.receiveDataBytesPerSecondFromServer, double(info.bytesReceivedFromServer),
        double(info.fragmentsReceivedFromServer), info.receiveDataBytesPerSecondFromIPMulticast, double(info.bytesReceivedFromIPMulticast),
        double(info.fragmentsReceivedFromIPMulticast)};
    ClassClosure* cls = playerToplevel()->playerClass(scriptblocks::player::classes::NetStreamMulticastInfo::id);
    // Slot 0 holds the class as the receiver, so the figures start at slot 1 and the count given
    // to construct leaves the receiver out.
    Atom argv[1 + std::size(values)] = {cls->atom()};
    for (size_t i = 0; i < std::size(values); ++i)
        argv[i + 1] = core()->doubleToAtom(values[i]);
    return atomPointer<OxmObject>(cls->construct(int(std::size(values)), argv));
}

// Builds a new info object on each read. The transfer figures are fetched anew, while the decoded
// metadata and XMP objects are cached, so repeated reads give script the same two objects until
// resetInfoCaches runs.
OxmObject* NetStreamObject::get_info()
{
    media::stream::NetStreamCore* stream = validCore();
    if (!stream)
        return nullptr;
    // A separate flag is needed because null is a valid cached result; testing the pointers would
    // decode again on each read of a stream without metadata.
    if (!m_infoCached) {
        const Atom meta = decodedKept(stream->keptMetadata());
        const Atom xmp = decodedKept(stream->keptXmpData());
        m_metaDataCache = isObjectAtom(meta) && !isNullAtom(meta) ? atomPointer<OxmObject>(meta) : nullptr;
        m_xmpDataCache = isObjectAtom(xmp) && !isNullAtom(xmp) ? atomPointer<OxmObject>(xmp) : nullptr;
        m_infoCached = true;
    }
    // The core's figures, as the legacy class reads them.
    const Atom figures = invokeArguments(uint32_t(media::stream::NetStreamCore::kGetInfo), nullptr, 0);
    PlayerToplevel* top = playerToplevel();
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::NetStreamInfo::id);
    if (!cls || !isObjectAtom(figures))
        return nullptr;
    // These 20 names fill slots 1 to 20 in this order. Adding or moving a name shifts the
    // constructor's arguments and the fixed slots 21 to 25 below.
    static constexpr const char* kFigures[] = {"currentBytesPerSecond", "byteCount", "maxBytesPerSecond", "audioBytesPerSecond",
        "audioByteCount", "videoBytesPerSecond", "videoByteCount", "dataBytesPerSecond", "dataByteCount", "playbackBytesPerSecond",
        "droppedFrames", "audioBufferByteLength", "videoBufferByteLength", "dataBufferByteLength", "audioBufferLength",
        "videoBufferLength", "dataBufferLength", "SRTT", "audioLossRate", "videoLossRate"};
    OxmCore* vm = top->core();
    Atom argv[26];
    argv[0] = cls->atom();
    OxmObject* values = atomPointer<OxmObject>(figures);
    for (size_t i = 0; i < std::size(kFigures); ++i)
        argv[i + 1] = values->getAtomProperty(vm->strings().internStringLatin1(kFigures[i])->toAtom());
    argv[21] = m_metaDataCache ? m_metaDataCache->atom() : kNullObjectAtom;
    argv[22] = m_xmpDataCache ? m_xmpDataCache->atom() : kNullObjectAtom;
    const std::string& uri = stream->connectionUri();
    argv[23] = uri.empty() ? kNullObjectAtom : newText(top, uri)->toAtom();
    const std::string& name = stream->streamName();
    argv[24] = name.empty() ? kNullObjectAtom : newText(top, name)->toAtom();
    // The last argument is true without a connection, when connected to null, or when the playback
    // buffer isn't recorded; it is false just for a recorded buffer on another connection.
    argv[25] = (!stream->connection() || stream->connection()->connectedToNull() || !stream->playbackBuffer().recorded()) ? kTrueAtom : kFalseAtom;
    return atomPointer<OxmObject>(cls->construct(25, argv));
}

// Clearing the flag makes the next get_info decode again; dropping the pointers lets the old
// objects be collected before then.
void NetStreamObject::resetInfoCaches()
{
    m_infoCached = false;
    m_metaDataCache = nullptr;
    m_xmpDataCache = nullptr;
}

bool NetStreamObject::get_useHardwareDecoder()
{
    media::stream::NetStreamCore* stream = validCore();
    return stream && stream->useHardwareDecoder();
}

void NetStreamObject::set_useHardwareDecoder(bool value)
{
    media::stream::NetStreamCore* stream = validCore();
    // The core may refuse the change by returning false, which script sees as an Error. Without a
    // core the call does nothing.
    if (stream && !stream->setUseHardwareDecoder(value))
        toplevel()->throwError(kIllegalOperation);
}

bool NetStreamObject::get_checkPolicyFile()
{
    media::stream::NetStreamCore* stream = validCore();
    return stream && stream->checkPolicyFile();
}

void NetStreamObject::set_checkPolicyFile(bool value)
{
    if (media::stream::NetStreamCore* stream = validCore())
        stream->setCheckPolicyFile(value);
}

// Reads the connection's encoding live instead of keeping a copy. Without a core, an attached
// connection or an owner it falls back to the class default, and to 3 when the class isn't
// available.
uint32_t NetStreamObject::get_objectEncoding()
{
    media::stream::NetStreamCore* stream = validCore();
    if (NetConnectionObject* owner = connection(); stream && stream->connection() && owner)
        return owner->get_objectEncoding();
    auto* cls = static_cast<NetConnectionClass*>(playerToplevel()->playerClass(scriptblocks::player::classes::NetConnection::id));
    return cls ? cls->get_defaultObjectEncoding() : 3;
}

bool NetStreamObject::get_useJitterBuffer()
{
    media::stream::NetStreamCore* stream = validCore();
    return stream && stream->useJitterBuffer();
}

void NetStreamObject::set_useJitterBuffer(bool value)
{
    if (media::stream::NetStreamCore* stream = validCore())
        stream->setUseJitterBuffer(value);
}

PeerSessionTransport* NetStreamObject::peerPropertySession()
{
    NetConnectionObject* owner = connection();
    if (!owner || !owner->get_connected())
        toplevel()->throwArgumentError(kStreamConnectionNotConnected);
    legacy::ScriptObject* standIn = peer();
    legacy::ScriptObject* connectionPeer = owner->peer();
    if (!standIn || !connectionPeer || standIn->kind() != media::stream::NetStreamCore::kLegacyKind
        || connectionPeer->kind() != media::stream::NetStreamCore::kConnectionKind)
        toplevel()->throwError(kStreamInvalid);
    BoundNetConnectionSession* session = owner->session();
    return session ? session->peerSession() : nullptr;
}

double NetStreamObject::multicastSetting(int index)
{
    PeerSessionTransport* session = peerPropertySession();
    media::stream::NetStreamCore* stream = streamCore();
    if (!session || !stream || stream->groupSpecifier().empty())
        return 0;
    return session->multicastSetting(*stream, index);
}

void NetStreamObject::setMulticastSetting(int index, double value)
{
    PeerSessionTransport* session = peerPropertySession();
    if (session && streamCore())
        session->setMulticastSetting(*streamCore(), index, value);
}

// Never returns null: a missing peer session, a connection without connected peers, a missing core
// or a stream that isn't publishing all end in the ArgumentError. peerPropertySession has already
// thrown if there is no owner, so connection() can be used directly.
media::stream::NetStreamCore* NetStreamObject::sampleAccessCore()
{
    PeerSessionTransport* session = peerPropertySession();
    media::stream::NetStreamCore* stream = streamCore();
    if (!session || !connection()->hasConnectedPeerSession() || !stream || stream->mode() != media::stream::NetStreamCore::Mode::Publishing)
        toplevel()->throwArgumentError(kStreamInvalid);
    return stream;
}

// Requires a connected connection. No core and an empty text both come back as null, so script
// never gets an empty string here.
String* NetStreamObject::peerText(int32_t method)
{
    NetConnectionObject* owner = connection();
    if (!owner || !owner->get_connected())
        toplevel()->throwArgumentError(kStreamConnectionNotConnected);
    media::stream::NetStreamCore* stream = streamCore();
    const std::string text = stream ? stream->peerText(method) : std::string();
    return text.empty() ? nullptr : CoreStrings::of(core()).newStringUTF8(text.data(), int32_t(text.size()));
}

bool NetStreamObject::reliable(media::stream::NetStreamCore::ReliableKind kind)
{
    media::stream::NetStreamCore* stream = validCore();
    return stream && stream->reliable(kind);
}

void NetStreamObject::setReliable(media::stream::NetStreamCore::ReliableKind kind, bool value)
{
    if (media::stream::NetStreamCore* stream = validCore())
        stream->setReliable(kind, value);
}

// Returns a new array on each read. Subscribers whose core isn't bound to a script object, or has
// none at present, are left out, so the length can be below the number of subscribers.
OxmObject* NetStreamObject::get_peerStreams()
{
    auto* list = static_cast<ArrayObject*>(static_cast<PlayerToplevel*>(toplevel())->newArray(nullptr, 0));
    media::stream::NetStreamCore* stream = streamCore();
    if (!stream)
        return list;
    for (media::stream::NetStreamCore* subscriber : stream->subscribers()) {
        auto* bound = dynamic_cast<ScriptBoundNetStreamCore*>(subscriber);
        if (NetStreamObject* object = bound ? bound->scriptVmObject() : nullptr) {
            const Atom item = object->atom();
            list->push(&item, 1);
        }
    }
    return list;
}

// Maps the word to its action by an exact, case-sensitive match. An unknown word, null, or a
// stream that isn't in data generation gives the same TypeError.
void NetStreamObject::appendBytesAction(String* action)
{
    using Action = media::stream::NetStreamCore::AppendAction;
    media::stream::NetStreamCore* stream = validCore();
    if (!stream || !stream->dataGeneration() || !action)
        toplevel()->throwTypeError(kInvalidParameter);
    static constexpr std::pair<const char*, Action> kActions[] = {
        {"resetBegin", Action::ResetBegin}, {"resetSeek", Action::ResetSeek}, {"endSequence", Action::EndSequence}};
    for (const auto& [known, kind] : kActions) {
        if (String::equalsLatin1(action, known, int32_t(std::strlen(known)))) {
            stream->appendBytesAction(kind);
            return;
        }
    }
    toplevel()->throwTypeError(kInvalidParameter);
}

void NetStreamObject::appendBytes(OxmObject* bytes)
{
    media::stream::NetStreamCore* stream = validCore();
    // The dynamic cast gives null for a null argument as well as for an object of another type, so
    // one test below covers both.
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!stream || !stream->dataGeneration() || !array)
        toplevel()->throwTypeError(kInvalidParameter);
    // A copy: the script the reader's seek points run may change the array.
    const uint32_t length = array->array()->length();
    std::vector<uint8_t> copy(array->array()->buffer().getData(), array->array()->buffer().getData() + length);
    stream->appendBytes(copy.data(), copy.size());
}

Atom NetStreamObject::get_client() { return m_client ? m_client->atom() : atom(); }

void NetStreamObject::set_client(Atom value) { m_client = clientToKeep(this, value); }

NetConnectionObject* NetStreamObject::connection() const { return static_cast<NetConnectionObject*>(m_connection.get()); }

// ---- NetGroup ----

NetGroupObject::NetGroupObject(DispatchTable* ivtable, OxmObject* delegate)
    : OxmBridgeObject(ivtable, delegate), m_groupId(nextGroupId())
{
}

// This object owns its core. The member is cleared first, then the peer and the core let go of
// each other and of this object, and the connection drops its link before the delete; otherwise
// the connection would keep a pointer to freed memory.
NetGroupObject::~NetGroupObject()
{
    if (NetGroupScriptCore* core = m_core) {
        m_core = nullptr;
        LegacyNetGroupClass::releaseCore(peer(), core);
        core->objectDestroyed();
        if (NetConnectionCore* connection = core->connection())
            connection->unlinkGroup(core);
        delete core;
    }
    m_connection.clear();
}

bool NetGroupObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmBridgeObject::gcTrace(gc, cursor);
    gc->markPointer(m_connection.get());
    return false;
}

// A connection that isn't connected and one that is connected but not ready for groups give
// different errors; the second names the groupspec, or "null" for none.
void NetGroupObject::ctor(NetConnectionObject* connection, String* groupspec)
{
    Toplevel* top = toplevel();
    if (!connection)
        top->throwTypeError(kNullParameter, CoreStrings::of(core()).internStringLatin1("connection"));
    NetConnectionCore& connectionCore = connection->core();
    if (!connectionCore.isConnected())
        top->throwArgumentError(kGroupConnectionNotConnected);
    if (!connectionCore.isGroupReady())
        top->throwArgumentError(kConnectionFailed, groupspec ? groupspec : CoreStrings::of(core()).internStringLatin1("null"));
    // Has to be set before the join, because bindGroup, reached through the binder, returns null
    // when there is no connection.
    m_connection = connection;
    joinThroughPeer(connection, groupspec);
}

void NetGroupObject::joinThroughPeer(NetConnectionObject* connection, String* groupspec)
{
    LegacyGlobalObjects& globals = playerCore()->legacyGlobals();
    legacy::ScriptHeap& heap = globals.heap();
    ScriptMovie* movie = runningMovie(playerToplevel());
    legacy::ScriptObject* global = globals.globalFor(ownerContext(), movie ? movie->version() : heap.contentVersion());
    const int32_t row = globals.table().rowOf(legacy::SystemObjects::kNetGroupClass);
    if (!global || row < 0 || !connection->peer())
        return;
    legacy::ScriptHeap::GlobalScope scope(heap, global);
    legacy::ScriptObject* standIn = heap.makeObject();
    attachPeer(standIn, int32_t(legacy::SystemObjects::kNetGroupClass));
    const legacy::ScriptAtom args[] = {legacy::ScriptAtom::object(standIn), legacy::ScriptAtom::object(connection->peer()),
        groupspec ? legacy::convertOxmAtomToScriptAtom(valueBridge(), groupspec->toAtom()) : legacy::ScriptAtom::null()};
    legacy::ScriptAtom result;
    callCore(globals.table().handlerOfRow(row), NetGroupCore::kJoin, args, result, static_cast<GroupBinder*>(this));
}

// Makes at most one core at a time; a second request while one exists gets null. The returned
// pointer is not a transfer of ownership: the destructor here unlinks and deletes the core.
NetGroupScriptCore* NetGroupObject::bindGroup()
{
    auto* connection = static_cast<NetConnectionObject*>(m_connection.get());
    if (m_core || !connection)
        return nullptr;
    m_core = new NetGroupScriptCore(corePlayerOf(playerCore()), &connection->core(), this);
    connection->core().linkGroup(m_core);
    return m_core;
}

// The counterpart of the destructor for a core that goes away first. It only drops the pointers
// and must not delete, and the cleared member keeps the destructor from deleting a second time.
void NetGroupObject::coreDestroyed()
{
    LegacyNetGroupClass::releaseCore(peer(), m_core);
    m_core = nullptr;
}

// The message of a post or send, at index 0, and the block of a write request, at index 1, are
// wrapped as script values. Other arguments, and null or undefined ones, take the base class's
// conversion.
legacy::ScriptAtom NetGroupObject::peerArgument(uint32_t command, uint32_t index, Atom value)
{
    const bool message = (index == 0 && (command == NetGroupCore::kPost || command == NetGroupCore::kSendToNearest
                                            || command == NetGroupCore::kSendToNeighbor))
        || (index == 1 && command == NetGroupCore::kWriteRequestedBlock);
    if (!message || isNullOrUndefinedAtom(value))
        return OxmBridgeObject::peerArgument(command, index, value);
    return legacy::ScriptAtom::object(legacy::makeScriptValueWrapper(playerCore()->legacyGlobals().heap(), toplevel()->core()->gc(), value));
}

OxmObject* NetGroupObject::get_info()
{
    if (!m_core)
        toplevel()->throwError(kGroupNotServed);
    NetConnectionCore* connection = m_core->connection();
    GroupProtocol* session = connection ? connection->groupProtocol() : nullptr;
    // Starts as eight zeros, which is what script reads when the connection has no group protocol.
    std::array<double, 8> rates {};
    if (session)
        rates = session->groupInfo(m_core);
    ClassClosure* cls = playerToplevel()->playerClass(scriptblocks::player::classes::NetGroupInfo::id);
    Atom argv[9] = {cls->atom()};
    for (size_t i = 0; i < rates.size(); ++i)
        argv[i + 1] = core()->doubleToAtom(rates[i]);
    return atomPointer<OxmObject>(cls->construct(8, argv));
}

// After this returns, m_core and its connection are known to be non-null, which the three methods
// below depend on when they dereference both. The group protocol may still be null, so they test
// that themselves.
void NetGroupObject::requireCoverage()
{
    if (!m_core)
        toplevel()->throwError(kGroupNotServed);
    NetConnectionCore* connection = m_core->connection();
    // The answers come from the connection's script object; without one
    // (always, on this platform) the group counts as unconnected.
    if (!connection || !connection->scriptObject() || !connection->isConnected())
        toplevel()->throwArgumentError(kGroupConnectionNotConnected);
}

String* NetGroupObject::get_localCoverageFrom()
{
    requireCoverage();
    GroupProtocol* session = m_core->connection()->groupProtocol();
    // Without a group protocol the answer is an empty string, whereas convertPeerIDToGroupAddress
    // answers null.
    return newText(toplevel(), session ? session->localCoverageFrom(m_core) : std::string());
}

String* NetGroupObject::get_localCoverageTo()
{
    requireCoverage();
    GroupProtocol* session = m_core->connection()->groupProtocol();
    return newText(toplevel(), session ? session->localCoverageTo(m_core) : std::string());
}

String* NetGroupObject::convertPeerIDToGroupAddress(String* peerID)
{
    requireCoverage();
    GroupProtocol* session = m_core->connection()->groupProtocol();
    if (!session || !peerID)
        return nullptr;
    StringUtf8Copy peer(peerID);
    OptionalText address = session->convertPeerIDToGroupAddress(m_core, std::string(peer.data(), size_t(peer.length())));
    // An id for which the protocol gives no address reads as null, the same as a null id.
    return address ? newText(toplevel(), *address) : nullptr;
}

} // namespace coreplayer

namespace qorex {

NetStreamClass::NetStreamClass(DispatchTable* cvtable) : ClassClosure(cvtable) { keepFileAppstore(); }

NetStreamClass::NetStreamClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance)
{
    keepFileAppstore();
}

// The kept string is collected memory too and needs marking for as long as the class lives.
bool NetStreamClass::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->markPointer(m_fileAppstore.get());
    return false;
}

// The public static FILE_APPSTORE of SecurityPrivilege.
void NetStreamClass::keepFileAppstore()
{
    // Runs in both constructors and reads the constant once. If the class is missing or the
    // property is no string, the member simply stays unset.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    ClassClosure* privileges = top->playerClass(scriptblocks::player::classes::SecurityPrivilege::id);
    if (!privileges)
        return;
    const Atom value = top->getPublicProperty(privileges->atom(), CoreStrings::of(top->core()).internConstantString("FILE_APPSTORE"));
    if (isStringAtom(value))
        m_fileAppstore = atomPointer<String>(value);
}

} // namespace qorex
