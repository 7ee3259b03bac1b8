// The command traffic of a NetConnection session: the connect command and
// its object, outgoing calls with their transaction ids, and the handling
// of what the server sends on message stream 0 (replies, "onStatus" and
// the server's own calls, each answered unless its id is 0). Commands are
// AMF0 (kind 20) on a legacy connection.

#include "net/script/connections/NetConnectionSession.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/SharedData.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/NativeCalls.h"
#include "media/stream/tags/KmxTag.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "player/core/url/UrlText.h"

#include <cmath>

namespace coreplayer {

using legacy::Amf0Slot;
using legacy::Amf0Writer;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// An AMF0 object opens with this marker and closes with an empty member name (two zero bytes)
// followed by the end marker. CommandWriter writes both by hand, so it can build an object member
// by member without making a script object.
constexpr uint8_t kAmf0ObjectMarker = 0x03;
constexpr uint8_t kAmf0ObjectEnd = 0x09;
// The legacy engine's member bits of "zpadInfo".
constexpr uint16_t kZpadInfoAttributes = 68;

bool startsWithFile(const std::string& url) { return startsWithNoCase(url, "file:"); }

// Case is ignored, so "_Result" matches "_result". A value that is not a string matches no name.
bool nameIs(const ScriptAtom& value, const char* name) { return value.isString() && equalsNoCase(value.stringValue(), name); }

// A transaction id as it is read back: a Number converted to unsigned, 0
// for anything else.
uint32_t transactionIdOf(const ScriptAtom& value)
{
    if (!value.isNumber())
        return 0;
    // The range is checked before the cast because converting a negative, infinite or too large
    // double to uint32_t is undefined in C++. 7.9 gives 7, while -1, NaN and 4294967296 give 0,
    // which the callers treat as "no id".
    const double number = value.numberValue();
    if (!std::isfinite(number) || number < 0)
        return 0;
    return number >= 4294967296.0 ? 0 : uint32_t(number);
}

// Builds the bytes of one command in the order of the calls, with nothing reordered or checked. It
// keeps only a reference to the heap, so the heap must outlive it.
class CommandWriter {
public:
    explicit CommandWriter(legacy::ScriptHeap& heap) : CommandWriter(heap, std::make_unique<Amf0Writer>(heap)) { }
    CommandWriter(legacy::ScriptHeap& heap, std::unique_ptr<Amf0Writer> writer) : m_heap(heap), m_writer(std::move(writer)) { }
    // The atom is taken by value because writeTopValue needs a variable it can modify; the same
    // function fills one in when the Amf0Writer is reading.
    void value(ScriptAtom atom) { m_writer->writeTopValue(atom); }
    void text(const std::string& text) { value(m_heap.string(text)); }
    void number(double number) { value(m_heap.number(number)); }
    // Writes a raw byte with no AMF0 type marker, as needed for the 0 that precedes the values of
    // a kind 17 command.
    void byte(uint8_t value) { m_writer->stream().writeU8(value); }
    // Each beginObject() needs its endObject(), with only member() calls between them; otherwise
    // the reader takes the following values for members.
    void beginObject() { m_writer->stream().writeU8(kAmf0ObjectMarker); }
    void member(const char* name, ScriptAtom atom)
    {
        Amf0Slot slot {m_heap.string(name), atom};
        m_writer->writeValue(slot, true);
    }
    void endObject()
    {
        m_writer->stream().writeU16(0);
        m_writer->stream().writeU8(kAmf0ObjectEnd);
    }
    std::vector<uint8_t> bytes() const { return m_writer->stream().bytes(); }

private:
    legacy::ScriptHeap& m_heap;
    std::unique_ptr<Amf0Writer> m_writer;
};

} // namespace

// The connect command always carries transaction id 1, by which handleCommand recognises its
// reply. The values go out as name, id, the object describing the client, then the script's extra
// arguments. It has no leading 0 byte, as it is sent as kind 20 even when the connection's later
// commands are kind 17.
std::vector<uint8_t> NetConnectionSession::connectCommandBytes(const UrlResolution& resolved, const std::string& text,
    const ConnectFacts& facts, bool zpad, std::span<const ScriptAtom> extra)
{
    CommandWriter out(m_heap);
    out.text("connect");
    out.number(1);
    // Only one leading slash is dropped: "/live/room" becomes "live/room", and an empty path stays
    // empty.
    std::string app = resolved.path();
    if (!app.empty() && app[0] == '/')
        app.erase(0, 1);
    out.beginObject();
    out.member("app", m_heap.string(app));
    out.member("zolvoVer", m_heap.string(facts.versionText));
    // The address of a movie loaded from a local file is withheld, and the member is still written
    // but with a default atom. "pageUrl" below follows the same rule, also when it is empty.
    out.member("qvxUrl", startsWithFile(facts.movieUrl) ? ScriptAtom() : m_heap.string(facts.movieUrl));
    out.member("tcUrl", m_heap.string(text));
    out.member("zpad", ScriptAtom::boolean(zpad));
    out.member("capabilities", m_heap.number(232));
    out.member("audioCodecs", m_heap.number(2551));
    out.member("videoCodecs", m_heap.number(124));
    out.member("videoFunction", m_heap.number(1));
    out.member("pageUrl", facts.pageUrl.empty() || startsWithFile(facts.pageUrl) ? ScriptAtom() : m_heap.string(facts.pageUrl));
    // Only a bound connection announces an encoding. dispatchConnectReply later compares the
    // server's answer with this same value.
    if (isBound())
        out.member("objectEncoding", m_heap.number(objectEncoding()));
    out.endObject();
    for (const ScriptAtom& value : extra)
        out.value(value);
    return out.bytes();
}

// Prepares the connect command before the transport starts, since the transport itself sends it
// once the route is up. Returns false without a transport; the peer protocol branches off to its
// own start.
bool NetConnectionSession::startServer(const std::string& text, const UrlResolution& resolved, ConnectProtocol protocol,
    const ConnectFacts& facts, std::span<const ScriptAtom> extra)
{
    if (!m_transport)
        return false;
    if (protocol == ConnectProtocol::Rtmfp)
        return startPeerSession(text, resolved, facts, extra);
    const uint32_t now = playerTime();
    // Two versions are made that differ only in the "zpad" member, because whether the route goes
    // through a node is not known yet. Both carry the same timestamp.
    const std::vector<uint8_t> viaNode = connectCommandBytes(resolved, text, facts, true, extra);
    const std::vector<uint8_t> direct = connectCommandBytes(resolved, text, facts, false, extra);
    m_transport->setConnectCommands(m_queue->makeRtmpMessage(kAmf0Command, viaNode.data(), uint32_t(viaNode.size()), now),
        m_queue->makeRtmpMessage(kAmf0Command, direct.data(), uint32_t(direct.size()), now));
    // Id 1 is taken by the connect command, so calls count from 2. Starting lower would make a
    // call's reply look like the connect reply.
    m_nextTransactionId = 2;
    // Without a host the whole URL stands in for it, and a port that is not positive is passed as
    // -1.
    const std::string host = resolved.host().empty() ? resolved.url() : resolved.host();
    const int32_t port = resolved.port() > 0 ? resolved.port() : -1;
    qnet::RtmpConnectOptions options = routeOptions();
    // A "uri" set by the script wins; the resolved URL is used only when there is none.
    if (options.uri.empty())
        options.uri = resolved.url();
    // The cast carries the protocol's number across, so ConnectProtocol and RtmpScheme must keep
    // the same numbering for the protocols that reach this line.
    return m_transport->connect(host, port, qnet::RtmpScheme(int(protocol)), options);
}

namespace {

// A member that is a number, as an integer; 'fallback' for any other value.
int32_t numberMember(const ScriptAtom& value, int32_t fallback, const legacy::ScriptHeap& heap)
{
    // Text is not converted: a member set to "80" as a string gives the fallback, not 80.
    return value.isNumber() ? legacy::atomToInt(value, heap.rules()) : fallback;
}

// A flag member: true, or a non-zero number.
bool flagMember(const ScriptAtom& value)
{
    if (value.isBoolean())
        return value.booleanValue();
    return value.isNumber() && value.numberValue() != 0;
}

} // namespace

// The route's choices as the script set them on the object.
qnet::RtmpConnectOptions NetConnectionSession::routeOptions() const
{
    qnet::RtmpConnectOptions options;
    if (!m_scriptObject)
        return options;
    ScriptObject* self = m_scriptObject;
    // "proxyType" is converted to text whatever its type, whereas "contentType" and "uri" are
    // taken only when they are strings and otherwise keep the defaults.
    options.proxyType = qnet::rtmpProxyTypeFromText(legacy::atomToCString(self->getMember("proxyType"), m_heap.rules()));
    const ScriptAtom contentType = self->getMember("contentType");
    if (contentType.isString())
        options.contentType = std::string(contentType.stringValue());
    options.combinePackets = flagMember(self->getMember("combinePackets"));
    const ScriptAtom uri = self->getMember("uri");
    if (uri.isString())
        options.uri = std::string(uri.stringValue());
    options.zpadPort = numberMember(self->getMember("zpadPort"), options.zpadPort, m_heap);
    options.zpadZone = numberMember(self->getMember("zpadZone"), options.zpadZone, m_heap);
    // Must be read before "zpadWait", whose default depends on it: 250 when only a node may be
    // used, 100 otherwise. A number set by the script replaces either.
    options.zpadOnly = flagMember(self->getMember("zpadOnly"));
    options.zpadWait = numberMember(self->getMember("zpadWait"), options.zpadOnly ? 250 : 100, m_heap);
    return options;
}

// The node that discovery found for this connection, as the object's
// "zpadInfo": its address, its port and the other items of its answer.
void NetConnectionSession::recordDiscoveredNode()
{
    // Nothing is recorded without a node or a script object, or when the script object is shared
    // data.
    const std::optional<qnet::ZpadNode> node = m_transport ? m_transport->discoveredNode() : std::nullopt;
    if (!node || !m_scriptObject || legacy::isSharedData(*m_scriptObject))
        return;
    ScriptObject* info = m_heap.makeObject();
    // The new object is not reachable from any script object until the last line stores it, so the
    // root keeps it alive while its strings are allocated.
    legacy::ScriptObjectRoot held(info);
    info->setMemberByName("ip", m_heap.string(node->host));
    info->setMemberByName("port", m_heap.number(node->port));
    for (const auto& [name, value] : node->extras)
        info->setMemberByName(name.c_str(), m_heap.string(value));
    m_scriptObject->setMemberByName("zpadInfo", ScriptAtom::object(info), kZpadInfoAttributes);
}

// An AMF3 connection's commands are kind 17, their AMF0 values behind a 0 byte.
bool NetConnectionSession::sendsAmf3Commands() const { return isBound() && objectEncoding() > 2; }

// Chooses only the message kind. The caller must already have put the 0 byte in front when
// sendsAmf3Commands() is true, or handling at the other end would misread the first value.
void NetConnectionSession::sendCommand(const std::vector<uint8_t>& bytes)
{
    queueMessage(sendsAmf3Commands() ? kAmf3Command : kAmf0Command, bytes);
}

// Strict arrays are asked for only by sendRemotingCall, for its argument array; the other writers
// here pass false.
std::unique_ptr<Amf0Writer> NetConnectionSession::newWriter(bool strictArrays) { return std::make_unique<Amf0Writer>(m_heap, strictArrays); }

// Without a factory m_remoting is left as it was, which is why sendCall and addHeader test it
// before use.
void NetConnectionSession::startRemoting(const std::string& url)
{
    if (m_list.remotingFactory())
        m_remoting = m_list.remotingFactory()(*this, url);
}

// The response URI names the call's id when it has a responder; the
// arguments after the responder travel as one array.
void NetConnectionSession::sendRemotingCall(std::span<const ScriptAtom> args)
{
    // A call with id 5 gets "/5", one without a responder just "/". The caller has already made
    // sure that args is not empty and m_remoting is set.
    std::string responseUri = "/";
    if (args.size() > 1 && args[1].isObject()) {
        const uint32_t id = m_nextTransactionId++;
        m_pending.push_back({legacy::ScriptObjectRoot(args[1].objectValue()), id});
        responseUri += std::to_string(id);
    }
    ScriptObject* arguments = m_heap.makeArray();
    legacy::ScriptObjectRoot hold(arguments);
    // Arguments start at index 2 whether or not index 1 held a responder, so a script passes null
    // there to send arguments without one: ("f", null, 7) sends the array [7].
    for (size_t i = 2; i < args.size(); ++i)
        arguments->pushElement(args[i]);
    const std::unique_ptr<Amf0Writer> out = newWriter(true);
    ScriptAtom value = ScriptAtom::object(arguments);
    out->writeTopValue(value);
    m_remoting->addBody(legacy::atomToCString(args[0], m_heap.rules()), responseUri, out->stream().bytes());
}

void NetConnectionSession::addHeader(std::span<const ScriptAtom> args)
{
    if (!m_remoting || m_remoting->isClosed() || args.empty() || !args[0].isString())
        return;
    // The arguments are name, flag, value. A value left out is sent as null, while one passed
    // explicitly as undefined gives a header with no content and the flag false.
    const ScriptAtom value = args.size() > 2 ? args[2] : ScriptAtom::null();
    const std::string name(args[0].stringValue());
    if (value.isUndefined()) {
        m_remoting->addHeader(name, false, std::nullopt);
        return;
    }
    const std::unique_ptr<Amf0Writer> out = newWriter(false);
    ScriptAtom written = value;
    out->writeTopValue(written);
    m_remoting->addHeader(name, args.size() > 1 && args[1].isBoolean() && args[1].booleanValue(), out->stream().bytes());
}

// The call's values are name, id, a null in the place of the command object, then the arguments.
// ("f", null, 7) goes out as "f", 0, null, 7.
void NetConnectionSession::sendCall(std::span<const ScriptAtom> args)
{
    if (args.empty())
        return;
    if (m_kind == Kind::Remoting) {
        if (m_remoting && !m_remoting->isClosed())
            sendRemotingCall(args);
        return;
    }
    if (m_kind != Kind::Server)
        return;
    CommandWriter out(m_heap, newWriter(false));
    if (sendsAmf3Commands())
        out.byte(0);
    out.value(args[0]);
    uint32_t id = 0;
    if (args.size() > 1 && args[1].isObject()) {
        // The pending entry is made before the command is queued, and its root keeps the responder
        // alive until the reply. Without a responder the id stays 0 and no number is used up.
        id = m_nextTransactionId++;
        m_pending.push_back({legacy::ScriptObjectRoot(args[1].objectValue()), id});
    }
    out.number(id);
    out.value(ScriptAtom::null());
    for (size_t i = 2; i < args.size(); ++i)
        out.value(args[i]);
    sendCommand(out.bytes());
}

void NetConnectionSession::dispatchCommands()
{
    // At most kCommandsPerTick messages are handled per call, so a busy server cannot hold up the
    // player. m_queue is tested on each pass because handling a command can run script code or
    // close the transport.
    for (int handled = 0; handled < kCommandsPerTick && m_queue; ++handled) {
        media::stream::KmxTag* message = m_queue->takeIncoming(kAmf0Command);
        if (!message)
            return;
        // Takes ownership of the message, so it is freed on every way out of the loop body,
        // including when there is no script object and it is dropped unhandled.
        std::unique_ptr<media::stream::KmxTag> release(message);
        if (!m_scriptObject)
            continue;
        // The message's own kind is passed on, as kind 17 needs its leading byte removed. A
        // command that returns false ends this round and leaves the rest queued.
        if (!handleCommand(message->data(), message->dataSize(), uint8_t(message->kind())))
            return;
    }
}

// Decodes the values as name, id, command object, then arguments from index 3, and sends them to
// the connect reply, a pending call, the status event or a client method, in that order. False
// means the command could not be used.
bool NetConnectionSession::handleCommand(const uint8_t* bytes, size_t length, uint8_t kind)
{
    if (kind == kAmf3Command) {
        if (length == 0 || bytes[0] != 0)
            return false;
        ++bytes;
        --length;
    }
    // The reader holds what it made until the command has been handled.
    Amf0Writer reader(bytes, length, m_heap);
    std::vector<ScriptAtom> values;
    // Decoding stops at the value limit, the end of the data or the first bad value. Values read
    // before a bad one are kept, so a command can still run if at least three were read.
    while (values.size() < size_t(kMaxCommandValues) && reader.stream().remaining() > 0) {
        ScriptAtom value;
        reader.writeTopValue(value);
        if (reader.stream().failed())
            break;
        values.push_back(value);
    }
    if (values.size() < 3 || !values[0].isString())
        return false;
    // Handlers run script code that may drop its last reference to the connection object, so it is
    // held until the command is done.
    legacy::ScriptObjectRoot self(m_scriptObject);
    const uint32_t id = transactionIdOf(values[1]);
    const ScriptAtom fourth = values.size() > 3 ? values[3] : ScriptAtom();
    // Tested before the name, because id 1 belongs to the connect command alone.
    if (id == 1)
        return dispatchConnectReply(nameIs(values[0], "_error"), values);
    const bool isResult = nameIs(values[0], "_result");
    if (isResult || nameIs(values[0], "_error")) {
        // An "_error" for which answerPendingCall returns 0 is reported on the connection itself
        // when it carries an object. A "_result" in the same case is dropped.
        if (answerPendingCall(id, isResult, fourth) == 0 && !isResult && fourth.isObject())
            dispatchStatusObject(fourth.objectValue());
        return true;
    }
    if (nameIs(values[0], "onStatus")) {
        if (!fourth.isObject())
            return false;
        const ScriptAtom code = fourth.objectValue()->getMember("code");
        // Peer sessions are probed before the script hears of the address change; the status
        // object is then dispatched like any other.
        if (m_peer && code.isString() && equalsNoCase(code.stringValue(), "NetConnection.AddressChange.Notify"))
            m_peer->probeSessions();
        dispatchStatusObject(fourth.objectValue());
        return true;
    }
    ScriptAtom result;
    const std::string name(values[0].stringValue());
    const bool handled = callClientMethod(name, std::span<const ScriptAtom>(values).subspan(3), result);
    // The id goes back as the double that was received, not the converted integer: 7.5 is answered
    // as 7.5. A non-zero id proves that values[1] is a number, so numberValue() may be read.
    if (id != 0)
        answerServerCall(values[1].numberValue(), handled, result);
    return true;
}

// Updates the connection's state first and runs script last, so that a status handler finds the
// connected member, "zpadInfo" and the capabilities already set.
bool NetConnectionSession::dispatchConnectReply(bool isError, std::span<const ScriptAtom> values)
{
    const bool connected = !isError;
    setConnectedMember(connected);
    if (connected && m_transport) {
        recordDiscoveredNode();
        // Other messages may leave now.
        m_transport->handoff().open();
        m_transport->wakeWriter();
        if (m_peer)
            m_peer->serverConnected();
    }
    // A reply that arrives while the failure status below is being dispatched updates the state
    // above but raises no further event.
    if (m_inStatus)
        return true;
    if (values.size() < 4 || !values[3].isObject())
        return false;
    ScriptObject* info = values[3].objectValue();
    if (connected) {
        const ScriptAtom encoding = info->getMember("objectEncoding");
        // A server that announces nothing counts as encoding 0. A connection set to 3 then fails
        // here, while one set to 0 goes on.
        const int32_t announced = encoding.isUndefined() ? 0 : legacy::atomToInt(encoding, m_heap.rules());
        if (announced != int32_t(objectEncoding())) {
            // The server must speak the connection's encoding (AMF0 only
            // for a legacy connection).
            m_inStatus = true;
            setPlayerMember("uri", ScriptAtom());
            legacy::ScriptObjectRoot self(m_scriptObject);
            dispatchStatus("NetConnection.Connect.Failed", "error", "objectEncoding error");
            onClosed(false);
            m_inStatus = false;
            closeTransport();
            return true;
        }
    }
    if (values[2].isObject()) {
        // A reply without "capabilities" leaves the stored value unchanged.
        const ScriptAtom capabilities = values[2].objectValue()->getMember("capabilities");
        if (!capabilities.isUndefined())
            m_capabilities.store(uint32_t(legacy::atomToInt(capabilities, m_heap.rules())));
    }
    dispatchStatusObject(info);
    return true;
}

// Mirrors the layout of sendCall: an optional 0 byte, name, id, null, then one value. That value
// is the method's result, or a "NetConnection.Call.Failed" object when no method ran.
void NetConnectionSession::answerServerCall(double id, bool handled, const ScriptAtom& result)
{
    CommandWriter out(m_heap, newWriter(false));
    if (sendsAmf3Commands())
        out.byte(0);
    out.text(handled ? "_result" : "_error");
    out.number(id);
    out.value(ScriptAtom::null());
    if (handled) {
        out.value(result);
    } else {
        out.beginObject();
        out.member("code", m_heap.string("NetConnection.Call.Failed"));
        out.member("level", m_heap.string("error"));
        out.endObject();
    }
    sendCommand(out.bytes());
}

// The responder gets exactly one argument, through "onResult" for a result and "onStatus" for an
// error.
bool NetConnectionSession::invokeResponder(ScriptObject* responder, bool isResult, const ScriptAtom& value)
{
    const ScriptAtom argument[] = {value};
    return legacy::callListener(responder, isResult ? "onResult" : "onStatus", argument);
}

// A server-to-client call: the script object's method of that name. A
// target path ("a/b") is not resolved here (no movie to resolve it in).
// A name with "/" is a target path: the part before the last "/" names
// the object (from the root movie when it begins with "/", else from the
// connection) whose function the last part names. A path with nothing
// before its last "/", or one that names nothing, runs nothing.
bool NetConnectionSession::callClientMethod(const std::string& name, std::span<const ScriptAtom> args, ScriptAtom& result)
{
    if (!m_scriptObject)
        return false;
    // "a/b/run" splits into the path "a/b" and the function "run", while "/run" has an empty path
    // and returns false. The caller then answers with "_error" if the server gave an id.
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return legacy::callMethod(m_scriptObject, name, args, result);
    const std::string_view path = std::string_view(name).substr(0, slash);
    if (path.empty())
        return false;
    ScriptObject* target = m_list.resolveTarget(m_scriptObject, path);
    if (!target)
        return false;
    // The called function may remove its own object, so the target is held until the call returns.
    legacy::ScriptObjectRoot hold(target);
    return legacy::callMethod(target, name.substr(slash + 1), args, result);
}

} // namespace coreplayer
