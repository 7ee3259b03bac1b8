/*
 * Carries a connection from construction to retirement and turns what its transport reports into
 * script events. Transport threads leave codes in a locked queue and messages in the message
 * queue; service, called once a tick, empties both and then decides whether the connection lives
 * on. Connected state is kept on the script object, so dropping that object also makes the session
 * read as unconnected. Statuses funnel into dispatchStatusObject, whose m_inStatus flag stops a
 * listener from re-entering close or raising further connect results. The destructor cuts
 * callbacks into the session before it takes anything apart.
 */
#include "net/script/connections/NetConnectionSession.h"

#include "base/Clock.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/SharedData.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/tags/KmxTag.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "net/script/connections/SessionStreamLink.h"
#include "player/core/url/UrlText.h"
#include "vm/core/telemetry/Telemetry.h"


namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

constexpr const char* kSuccess = "NetConnection.Connect.Success";
constexpr const char* kFailed = "NetConnection.Connect.Failed";
constexpr const char* kClosed = "NetConnection.Connect.Closed";
// The frame service's telemetry labels, as the tools that read them expect
// (the first spelled so).
constexpr const char* kSharedObjectSpan = ".network.recieve.container";
constexpr const char* kMediaSpan = ".network.receive.media";
constexpr const char* kLocalSpan = ".network.local";

// The payload destructor: the script object is being collected.
void scriptObjectCollected(ScriptObject*, void* data) { static_cast<NetConnectionSession*>(data)->scriptObjectGone(); }

} // namespace

NetConnectionSession::NetConnectionSession(NetConnectionList& list, legacy::ScriptHeap& heap, ScriptObject* scriptObject, Kind kind)
    : m_list(list), m_heap(heap), m_scriptObject(scriptObject), m_kind(kind)
{
    // Built before the transport, because withStream, which the transport reaches through its
    // owner interface, dereferences it without a check.
    m_streams = std::make_unique<SessionStreamLink>(*this);
    if (m_scriptObject) {
        // The object holds a bare pointer to this session. Whoever ends the tie first must clear
        // the other side: detachScriptObject from here, scriptObjectCollected from the heap.
        m_scriptObject->setNativeData(this);
        m_scriptObject->setNativeDataDestructor(scriptObjectCollected);
    }
    if (m_kind == Kind::Server) {
        m_transport = std::make_unique<qnet::RtmpConnection>(static_cast<qnet::RtmpConnectionOwner*>(this), list.clock(), list.transportSettings());
        m_queue = std::make_unique<qnet::RtmpMessageQueue>(*m_transport);
        m_queue->registerWith(m_transport->engine(), 10, 2);
        list.join(m_transport.get());
    }
}

NetConnectionSession::~NetConnectionSession()
{
    // First: the adapter's thread and the transport's reader call into the
    // session until detached (the reader's batch in progress ends first,
    // and it may take the status lock).
    if (m_peer) {
        m_peer->detach();
        m_list.retirePeer(std::move(m_peer));
    }
    if (m_transport)
        m_transport->detachOwner();
    // Inside a destructor the virtual call resolves to this class's version, so a subclass with
    // its own detaching has to do it in its own destructor. Without this step a later collection
    // would call into a destroyed session.
    detachScriptObject();
    // The streams' channels leave the writer before the transport retires.
    m_streams->detachStreams();
    // The guard ends with the destructor's body, before the mutex it holds is destroyed as a
    // member.
    std::lock_guard<std::mutex> hold(m_statusLock);
    m_queuedCodes.clear();
    if (m_transport) {
        m_transport->close(1);
        // The queue's record goes with the engine it was registered with,
        // which the retired transport keeps until it is reaped.
        m_queue.reset();
        m_list.retire(std::move(m_transport));
    }
}

void NetConnectionSession::detachScriptObject()
{
    if (!m_scriptObject)
        return;
    // The payload may by now belong to another session; in that case it is left alone and just
    // this side forgets the object.
    if (m_scriptObject->nativeData() == this) {
        m_scriptObject->setNativeData(nullptr);
        m_scriptObject->setNativeDataDestructor(nullptr);
    }
    m_scriptObject = nullptr;
}

// Runs while the object is being collected, so it drops the pointer without touching the object's
// payload or members. With no script object left, the next service finds the transport closed and
// ends the session without a report.
void NetConnectionSession::scriptObjectGone()
{
    m_scriptObject = nullptr;
    closeTransport();
}

void NetConnectionSession::closeTransport()
{
    if (m_transport)
        m_transport->close(1);
    if (m_peer)
        m_peer->close();
}

media::stream::StreamSoundOutput* NetConnectionSession::soundOutput() const { return m_list.soundOutput(); }
media::stream::StreamDecoderSource* NetConnectionSession::decoders() const { return m_list.decoders(); }

// Nanoseconds to whole milliseconds: 1500000000 gives 1500. The 32-bit result wraps after about
// 49.7 days.
uint32_t NetConnectionSession::playerTime() const { return uint32_t(m_list.playerClock().nowNanos() / 1000000); }

bool NetConnectionSession::isConnected() const
{
    if (!m_scriptObject)
        return false;
    // Reads the stored variable itself; a missing or non-boolean value counts as not connected,
    // and so does a detached script object.
    const legacy::ScriptVariable* variable = m_scriptObject->findVariable("isConnected");
    return variable && variable->value.isBoolean() && variable->value.booleanValue();
}

void NetConnectionSession::setConnectedMember(bool connected) { setPlayerMember("isConnected", ScriptAtom::boolean(connected)); }

// Members the player keeps are read-only for scripts, not for the player.
void NetConnectionSession::setPlayerMember(const char* name, const ScriptAtom& value)
{
    if (!m_scriptObject)
        return;
    if (legacy::ScriptVariable* variable = m_scriptObject->findVariable(name))
        variable->value.set(m_scriptObject, value);
    else
        m_scriptObject->setMemberByName(name, value);
}

// The member changes even while a status is being delivered; just the event is withheld then.
void NetConnectionSession::reportConnectResult(bool success)
{
    setConnectedMember(success);
    if (!m_inStatus)
        dispatchStatus(success ? kSuccess : kFailed, success ? "status" : "error");
}

void NetConnectionSession::onClosed(bool withEvent)
{
    // Set before the event, so a listener that reads isConnected already sees false.
    setConnectedMember(false);
    if (withEvent && !m_inStatus)
        dispatchStatus(kClosed, "status");
    if (!keepsStreamsOnClose())
        detachScriptObject();
}

void NetConnectionSession::close()
{
    if (m_inStatus)
        return;
    if (m_scriptObject && !legacy::isSharedData(*m_scriptObject))
        setPlayerMember("uri", ScriptAtom());
    // onClosed detaches the object itself unless streams outlive the close. In that case the
    // detaching is done here, after the event, which needs the object.
    if (m_scriptObject) {
        onClosed();
        if (keepsStreamsOnClose()) {
            m_detachAfterClose = true;
            detachScriptObject();
        }
    }
    {
        std::lock_guard<std::mutex> hold(m_statusLock);
        m_queuedCodes.clear();
    }
    closeTransport();
    if (m_remoting)
        m_remoting->close();
}

void NetConnectionSession::queueStatusCode(const char* code)
{
    // Transport threads get here while the player's thread may be swapping the queue out. The text
    // is copied into a string, so the caller's buffer need not outlast the call.
    std::lock_guard<std::mutex> hold(m_statusLock);
    m_queuedCodes.emplace_back(code);
}

// The transport's own statuses (a network change) come as codes too.
void NetConnectionSession::postStatus(const char* code, const char*) { queueStatusCode(code); }

bool NetConnectionSession::dispatchStatus(const std::string& code, const std::string& level, const std::string& description)
{
    if (!m_scriptObject)
        return false;
    ScriptObject* info = m_heap.makeObject();
    // Rooted at once, since the strings made below allocate on the same heap and nothing else
    // refers to the object yet.
    legacy::ScriptObjectRoot hold(info);
    info->setMemberByName("code", m_heap.string(code));
    info->setMemberByName("level", m_heap.string(level));
    if (!description.empty())
        info->setMemberByName("description", m_heap.string(description));
    return dispatchStatusObject(info);
}

bool NetConnectionSession::dispatchStatusObject(ScriptObject* info)
{
    if (!m_scriptObject || !info)
        return false;
    // The listener can drop the last script reference to the connection or the info; both roots
    // keep them alive until it returns.
    legacy::ScriptObjectRoot self(m_scriptObject);
    legacy::ScriptObjectRoot held(info);
    // While the listener runs, connect and close on this connection do
    // nothing and its close and connect statuses are not raised.
    const bool wasInStatus = m_inStatus;
    m_inStatus = true;
    const bool delivered = deliverStatus(info);
    // Restores the earlier value instead of false, so a status raised from inside a listener does
    // not lift the outer delivery's guard.
    m_inStatus = wasInStatus;
    return delivered;
}

bool NetConnectionSession::deliverStatus(ScriptObject* info)
{
    const ScriptAtom argument[] = {ScriptAtom::object(info)};
    if (legacy::callListener(m_scriptObject, "onStatus", argument))
        return true;
    // Decides the fallback: an unheard info with level "status" ends here as false, while "error"
    // in any letter case goes on to System, or to the global object when there is no System.
    const std::string level = legacy::atomToCString(info->getMember("level"), m_heap.rules());
    if (!equalsNoCase(level, "error"))
        return false;
    ScriptObject* global = m_heap.global();
    ScriptObject* system = global ? global->getMember("System").objectValue() : nullptr;
    ScriptObject* target = system ? system : global;
    return target && legacy::callListener(target, "onStatus", argument);
}

void NetConnectionSession::deliverQueuedCodes()
{
    std::deque<std::string> codes;
    {
        // Swapping keeps the lock away from the listeners below. A code queued while they run
        // waits for the next call.
        std::lock_guard<std::mutex> hold(m_statusLock);
        codes.swap(m_queuedCodes);
    }
    for (const std::string& code : codes) {
        // A serverless peer-to-peer connect succeeds by its status alone.
        if (code == kSuccess)
            setConnectedMember(true);
        // The adapter answers a change of network itself: its sessions
        // probe their peers and the peer information goes again.
        if (m_peer && code == qnet::RtmpConnection::kNetworkChange)
            m_peer->networkChanged();
        // A code that arrives here during another status is dropped, not put back.
        if (!m_inStatus)
            dispatchStatus(code, "status");
    }
}

bool NetConnectionSession::service()
{
    // A remoting connection lives by its batch alone and skips the steps below. Before a batch
    // exists it counts as alive.
    if (m_kind == Kind::Remoting)
        return !m_remoting || m_remoting->service();
    // Listeners run at several points below; without this root the object could be collected
    // midway and m_scriptObject cleared under the pass.
    legacy::ScriptObjectRoot keepAlive(m_scriptObject);
    qorex::Telemetry* telemetry = m_list.telemetry();
    if (m_kind == Kind::Server) {
        // Left empty when the session takes no peer flows, which hands the adapter no function to
        // call.
        std::function<bool(int32_t)> takeUp;
        if (takesUpPeerFlows())
            takeUp = [this](int32_t pending) { return takeUpPeerFlow(pending); };
        if (m_peer && m_peer->service(maxPeerConnections(), sendsAmf3Commands(), takeUp))
            m_peer->close();
        if (m_peer) {
            for (media::stream::NetStreamCore* stream : m_peer->takeClosedPeers())
                peerStreamClosed(*stream);
            m_peer->reportGroupStreamResets();
        }
        deliverStreamStatuses();
        dispatchCommands();
        qorex::TelemetrySpan span(telemetry, kSharedObjectSpan);
        dispatchSharedObjectMessages();
    }
    // Comes before the transport check, so a success code queued just before the transport stopped
    // still sets isConnected, and the end is then reported as closed, not failed.
    deliverQueuedCodes();
    {
        // A null connection's streams play locally; others take media.
        qorex::TelemetrySpan span(telemetry, m_kind == Kind::Null ? kLocalSpan : kMediaSpan);
        m_streams->service();
    }
    serviceScriptObject();
    if (m_kind == Kind::Null)
        return m_scriptObject != nullptr;
    if (transportOpen())
        return true;
    // Tells the two endings apart: a connection that had been up reports closed, one that never
    // got there reports failed.
    const bool connected = isConnected();
    if (keepsStreamsOnClose()) {
        if (!m_closedReported) {
            m_closedReported = true;
            if (connected)
                onClosed();
            else
                reportConnectResult(false);
        }
        // No stream rides on this connection yet: it ends with its report.
        return false;
    }
    // Null after a script's close or a collection, so an ending already told, or with nobody to
    // hear it, raises no second event.
    if (m_scriptObject) {
        if (connected)
            onClosed();
        else
            reportConnectResult(false);
    }
    return false;
}

} // namespace coreplayer

namespace coreplayer {

int NetConnectionSession::answerPendingCall(uint32_t id, bool isResult, const legacy::ScriptAtom& value)
{
    for (auto at = m_pending.begin(); at != m_pending.end(); ++at) {
        if (at->id != id)
            continue;
        // The root is copied out and the entry erased before the responder runs, because the
        // responder may make new calls, and their push into m_pending would invalidate this
        // iterator.
        legacy::ScriptObjectRoot responder = at->responder;
        m_pending.erase(at);
        return responder && invokeResponder(responder, isResult, value) ? 1 : 0;
    }
    return -1;
}

uint32_t NetConnectionSession::addPendingCall(ScriptObject* responder)
{
    // Ids are handed out in rising order from 1 and appended, which keeps the list oldest first.
    const uint32_t id = m_nextTransactionId++;
    m_pending.push_back({legacy::ScriptObjectRoot(responder), id});
    return id;
}

void NetConnectionSession::queueMessage(uint8_t kind, std::span<const uint8_t> bytes)
{
    // Without a queue, as on null and remoting connections, the message is dropped silently.
    if (!m_queue)
        return;
    qnet::rtmpSendMessage(*m_queue, kind, bytes.data(), uint32_t(bytes.size()), playerTime());
    if (m_peer)
        m_peer->wake();
}

void NetConnectionSession::sendCommandBytes(std::span<const uint8_t> bytes) { queueMessage(kAmf0CommandKind, bytes); }

void NetConnectionSession::sendUserControl(std::span<const uint8_t> payload) { queueMessage(kUserControlKind, payload); }

bool NetConnectionSession::sendSharedObjectMessage(uint8_t kind, std::span<const uint8_t> body)
{
    if (!m_queue || !carriesSharedObjects())
        return false;
    // True means the message was queued, not that the server has it.
    queueMessage(kind, body);
    return true;
}

void NetConnectionSession::dispatchSharedObjectMessages()
{
    // Messages beyond the limit stay queued: 40 waiting ones take three ticks, as 16, 16 and 8.
    for (int handled = 0; handled < kSharedObjectMessagesPerTick && m_queue; ++handled) {
        std::unique_ptr<media::stream::KmxTag> message(m_queue->takeIncoming(kAmf0SharedObject));
        if (!message)
            return;
        // With no script object the message is still taken and freed, so the queue drains.
        if (m_scriptObject)
            receiveSharedObjectMessage(uint8_t(message->kind()), message->data(), message->dataSize());
    }
}

bool NetConnectionSession::withStream(uint32_t streamId, const std::function<void(qnet::RtmpStreamEndpoint&)>& use)
{
    return m_streams->withStream(streamId, use);
}

} // namespace coreplayer
