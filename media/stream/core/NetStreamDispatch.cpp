// The one dispatcher of a NetStream's numbered methods: construction with
// its peer argument, the stream id from the server, named commands for the
// server, data messages sent by a publisher, the buffer settings with
// their clamps and the read-only properties.

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/NetStreamProgressive.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/StreamConnectionLink.h"

#include <array>
#include <cmath>
#include <optional>

namespace media::stream {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// The properties of the legacy prototype, their getters and setters.
struct PrototypeProperty {
    // The name as scripts see it, with the method ids that invoke receives for reading and writing
    // it. Without a setter id the property is installed with kNoSetter.
    const char* name;
    int32_t getter;
    int32_t setter = ScriptObject::kNoSetter;
};
// The three reliability flags are the writable entries. bufferTime has a getter here but no
// setter: it is changed through the kSetBufferTime method.
constexpr std::array<PrototypeProperty, 13> kPrototypeProperties = {{
    {"time", NetStreamCore::kGetTime},
    {"currentFps", NetStreamCore::kGetCurrentFps},
    {"bufferTime", NetStreamCore::kGetBufferTime},
    {"bufferLength", NetStreamCore::kGetBufferLength},
    {"liveDelay", NetStreamCore::kGetLiveDelay},
    {"bytesLoaded", NetStreamCore::kGetBytesLoaded},
    {"bytesTotal", NetStreamCore::kGetBytesTotal},
    {"decodedFrames", NetStreamCore::kGetTotalFrames},
    {"videocodec", NetStreamCore::kGetVideoCodecID},
    {"audiocodec", NetStreamCore::kGetAudioCodecID},
    {"audioReliable", NetStreamCore::kGetAudioReliable, NetStreamCore::kSetAudioReliable},
    {"videoReliable", NetStreamCore::kGetVideoReliable, NetStreamCore::kSetVideoReliable},
    {"dataReliable", NetStreamCore::kGetDataReliable, NetStreamCore::kSetDataReliable},
}};

// The kind a reliability property's getter or setter names.
NetStreamCore::ReliableKind reliableKindOf(int32_t id)
{
    // Depends on the order of the ids: the audio pair comes first, then the video pair, then the
    // data pair. run() passes just these six, so what is left over is data.
    if (id <= NetStreamCore::kSetAudioReliable)
        return NetStreamCore::kAudioReliable;
    return id <= NetStreamCore::kSetVideoReliable ? NetStreamCore::kVideoReliable : NetStreamCore::kDataReliable;
}

// The order is a contract with info(), which pairs these names with its values by position. Adding
// or moving a name means changing that array in the same place.
constexpr std::array<const char*, 20> kInfoMembers = {
    "currentBytesPerSecond", "byteCount", "maxBytesPerSecond", "audioBytesPerSecond", "audioByteCount",
    "videoBytesPerSecond", "videoByteCount", "dataBytesPerSecond", "dataByteCount", "droppedFrames",
    "playbackBytesPerSecond", "audioBufferByteLength", "videoBufferByteLength", "dataBufferByteLength",
    "audioBufferLength", "videoBufferLength", "dataBufferLength", "SRTT", "audioLossRate", "videoLossRate",
};

// Seconds to milliseconds for the setters: not above 0 (or not a number)
// stores 0, past the 32-bit range the largest value.
uint32_t clampedMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    // Written as a negated test so that NaN, which compares false with everything, also ends here
    // instead of reaching the conversion, where it would be undefined. 0.5 seconds gives 500.
    if (!(ms > 0))
        return 0;
    return ms >= NetStreamCore::kMaxMilliseconds ? NetStreamCore::kMaxMilliseconds : uint32_t(ms);
}

// For these methods the stream is argument 0 and not the this object. The range test takes in the
// ids between the two constructors as well, so a new id placed there is treated the same way.
bool takesStreamFirst(int32_t id)
{
    return (id >= NetStreamCore::kConstructLegacy && id <= NetStreamCore::kConstruct) || id == NetStreamCore::kAttach;
}

} // namespace

// The default core needs nothing from the call. The caller owns the result, and construct() hands
// it on to the script object.
std::unique_ptr<NetStreamCore> NetStreamHost::makeCore(legacy::ScriptHeap& heap, StreamConnectionLink& connection, NativeCall&)
{
    return std::make_unique<NetStreamCore>(heap, connection);
}

// The dispatcher's work on one stream, by method.
class NetStreamDispatch {
public:
    // Holds references only, so it must not outlive the call. It is made as a temporary for one
    // run(), and a rewritten command gets an instance of its own.
    NetStreamDispatch(NativeCall& call, NetStreamCore& core, NetStreamHost& host) : m_call(call), m_core(core), m_host(host), m_heap(call.heap) { }

    void run();
    static void construct(NativeCall& call, ScriptObject* object, NetStreamHost& host);

private:
    double number(size_t i) const { return legacy::atomToNumberCoerced(m_call.arg(i), m_heap.rules()); }
    void result(double value) { m_call.result = m_heap.number(value); }
    void callCommand();
    void attachDevice();
    void sendData();
    void setBufferTime();
    void info();
    bool backBufferAvailable() const;
    // A stream without a connection counts as connected to null. Where this returns false,
    // m_connection is therefore set and can be used without another test.
    bool connectedToNull() const { return !m_core.m_connection || m_core.m_connection->connectedToNull(); }

    NativeCall& m_call;
    NetStreamCore& m_core;
    NetStreamHost& m_host;
    legacy::ScriptHeap& m_heap;
};

// Finds the stream object, then its core, then runs the method. Construction branches off before
// the core is looked up, since there is none yet; without an object the call does nothing and its
// result is left alone.
void NetStreamCore::invoke(NativeCall& call, NetStreamHost& host)
{
    ScriptObject* object = takesStreamFirst(call.id) ? call.arg(0).objectValue() : call.thisObject;
    if (!object)
        return;
    const bool constructing = call.id == kConstructLegacy || call.id == kConstruct;
    if (constructing) {
        // A legacy stream or a plain object standing in for a script-VM stream can be given a
        // core; other objects are ignored.
        if (object->kind() == kLegacyKind || object->isPlainObject())
            NetStreamDispatch::construct(call, object, host);
        return;
    }
    NetStreamCore* core = of(object);
    if (!core) {
        // A legacy stream that has no core yet still answers info with an object whose members are
        // 0, so a script can read them. Other methods leave the result untouched.
        if (call.id == kGetInfo && object->kind() == kLegacyKind) {
            ScriptObject* empty = call.heap.makeObject();
            call.result = ScriptAtom::object(empty);
            for (const char* member : kInfoMembers)
                empty->setMemberByName(member, call.heap.number(0));
        }
        return;
    }
    NetStreamDispatch(call, *core, host).run();
}

// Gives the object its core and links it to the connection, then lets the peer argument choose
// between server, group, direct publishing and playing from a peer. Without a usable connection it
// returns early and the object stays without a core.
void NetStreamDispatch::construct(NativeCall& call, ScriptObject* object, NetStreamHost& host)
{
    ScriptObject* connectionObject = call.arg(1).objectValue();
    if (!connectionObject || connectionObject->kind() != NetStreamCore::kConnectionKind)
        return;
    StreamConnectionLink* link = host.linkOf(connectionObject);
    if (!link)
        return;
    std::unique_ptr<NetStreamCore> made = host.makeCore(call.heap, *link, call);
    // Ownership moves from the unique_ptr to the script object, whose native data destructor
    // deletes the core. Both calls below belong together: without the destructor the core would
    // outlive its object.
    NetStreamCore* core = made.release();
    object->setNative(NetStreamCore::kLegacyKind, core);
    object->setNativeDataDestructor([](ScriptObject*, void* data) { delete static_cast<NetStreamCore*>(data); });
    core->setLegacyObject(object);
    link->linkStream(*core);
    const ScriptAtom peer = call.arg(2);
    // substr tolerates a shorter string, so "G" alone simply does not match and is later taken as
    // a peer's ID.
    if (peer.isString() && peer.stringValue().substr(0, 2) == "G:") {
        core->m_groupSpecifier = std::string(peer.stringValue());
        // A group stream goes under an id of the connection's own too.
        if (const uint32_t id = link->newPeerStreamId())
            core->assignStreamId(id);
        if (link->routesGroups())
            link->openGroupStream(*core);
    }
    if (peer.isString() && peer.stringValue() == NetStreamCore::kDirectConnections) {
        // Set before the id is assigned, so that the core already knows its role when
        // assignStreamId runs.
        core->m_directPublisher = true;
        core->assignStreamId(1);
    } else if (peer.isString() && !peer.stringValue().empty() && peer.stringValue() != NetStreamCore::kConnectToServer
               && core->m_groupSpecifier.empty()) {
        // A peer's ID: the stream plays from that peer, under an id of the
        // connection's own.
        if (const uint32_t id = link->newPeerStreamId()) {
            // The peer is recorded only when an id was obtained, and before that id is assigned;
            // without one the stream has no far peer.
            core->m_farPeerId = std::string(peer.stringValue());
            core->assignStreamId(id);
        }
    }
    // The legacy prototype's native properties, once per prototype (a
    // script-VM stream's stand-in is a plain object: its prototype is
    // Object's, which keeps none).
    ScriptObject* proto = call.id == NetStreamCore::kConstructLegacy ? object->getMember("__proto__").objectValue() : nullptr;
    // The flag on the prototype marks it as done, so the second and later streams sharing it skip
    // the installation.
    if (proto && !(proto->flags() & ScriptObject::kNativePropertiesInstalled)) {
        for (const PrototypeProperty& property : kPrototypeProperties)
            proto->addNativePropertyByName(property.name, &host.propertyHandler(), property.getter, property.setter);
        proto->setFlags(proto->flags() | ScriptObject::kNativePropertiesInstalled);
    }
}

// Arguments are read by position and results go into m_call.result. Times are kept in milliseconds
// and cross this boundary in seconds: a stored 2500 is reported as 2.5.
void NetStreamDispatch::run()
{
    NetStreamCore& c = m_core;
    switch (m_call.id) {
    case NetStreamCore::kClose:
        // A close asked for by a status handler is put off with a flag, because closing at once
        // would change the stream beneath the dispatch that is still running.
        if (c.m_dispatchingStatus)
            c.m_closeDeferred = true;
        else
            c.close(false);
        break;
    case NetStreamCore::kAttachAudio:
    case NetStreamCore::kAttachVideo:
        attachDevice();
        break;
    case NetStreamCore::kSend:
        sendData();
        break;
    case NetStreamCore::kSetBufferTime:
        setBufferTime();
        break;
    case NetStreamCore::kGetCheckPolicyFile:
        m_call.result = ScriptAtom::boolean(c.m_checkPolicyFile);
        break;
    case NetStreamCore::kSetCheckPolicyFile:
        c.m_checkPolicyFile = legacy::atomToBoolean(m_call.arg(0), m_heap.rules());
        break;
    case NetStreamCore::kStreamIdAssigned:
        // The id is argument 1, and a value that is not a number leaves the current id as it is.
        if (m_call.arg(1).isNumber())
            c.assignStreamId(uint32_t(legacy::atomToInt(m_call.arg(1), m_heap.rules())));
        break;
    case NetStreamCore::kCall:
        callCommand();
        break;
    case NetStreamCore::kGetTime:
        result(c.time());
        break;
    case NetStreamCore::kGetCurrentFps:
        result(c.currentFps());
        break;
    case NetStreamCore::kGetBufferTime:
        result(c.m_bufferTime / 1000.0);
        break;
    case NetStreamCore::kGetFarID:
    case NetStreamCore::kGetNearNonce:
    case NetStreamCore::kGetFarNonce: {
        const std::string text = c.peerText(m_call.id);
        // An empty text is reported as null, so scripts can tell that there is no value.
        m_call.result = text.empty() ? ScriptAtom::null() : m_heap.string(text);
        break;
    }
    case NetStreamCore::kGetAudioReliable:
    case NetStreamCore::kGetVideoReliable:
    case NetStreamCore::kGetDataReliable:
        m_call.result = ScriptAtom::boolean(c.reliable(reliableKindOf(m_call.id)));
        break;
    case NetStreamCore::kSetAudioReliable:
    case NetStreamCore::kSetVideoReliable:
    case NetStreamCore::kSetDataReliable:
        c.setReliable(reliableKindOf(m_call.id), legacy::atomToBoolean(m_call.arg(0), m_heap.rules()));
        break;
    case NetStreamCore::kGetBufferLength:
        result(c.bufferLength() / 1000.0);
        break;
    case NetStreamCore::kGetLiveDelay:
        // In buffered mode the delay is reported as 0, although bufferLength itself may not be.
        result(c.directMode() ? c.bufferLength() / 1000.0 : 0);
        break;
    case NetStreamCore::kGetBytesLoaded:
    case NetStreamCore::kGetBytesTotal:
        // Only a progressive source has byte counts.
        result(0);
        break;
    case NetStreamCore::kGetTotalFrames:
        result(c.decodedFrames());
        break;
    case NetStreamCore::kGetVideoCodecID:
        result(c.m_videoCodec);
        break;
    case NetStreamCore::kGetAudioCodecID:
        // The codec is in the upper four bits of the format byte: 0xA2 gives 10.
        result(c.m_audioFormat >> 4);
        break;
    case NetStreamCore::kGetInfo:
        info();
        break;
    case NetStreamCore::kGetMaxPauseBufferTime:
        result(c.m_maxPauseBufferTime / 1000.0);
        break;
    case NetStreamCore::kSetMaxPauseBufferTime:
        c.m_maxPauseBufferTime = clampedMilliseconds(number(0));
        break;
    case NetStreamCore::kGetBufferTimeMax:
        result(c.m_bufferTimeMax / 1000.0);
        break;
    case NetStreamCore::kSetBufferTimeMax: {
        const bool progressive = connectedToNull();
        // Ignored while the playback buffer time is 0. Otherwise it applies to appended data, and
        // to a stream that is not recorded on a real connection; a recorded or progressive play
        // leaves the old value.
        if (c.m_playback.bufferTime() != 0 && (c.m_dataGeneration || (!c.m_playback.recorded() && !progressive)))
            c.m_bufferTimeMax = clampedMilliseconds(number(0));
        break;
    }
    case NetStreamCore::kGetBackBufferTime:
        result(c.m_backBufferTime / 1000.0);
        break;
    case NetStreamCore::kSetBackBufferTime:
        c.m_backBufferTime = clampedMilliseconds(number(0));
        // The play state has its own copy, which must change together with the core's.
        c.m_playState.backBufferTime = c.m_backBufferTime;
        break;
    case NetStreamCore::kGetBackBufferLength:
        // The length is reported as 0 where in-buffer seeking is not available, whatever the
        // buffer holds, so it agrees with the kGetInBufferSeek answer.
        result(backBufferAvailable() ? c.m_playback.backBufferLength() / 1000.0 : 0);
        break;
    case NetStreamCore::kGetInBufferSeek:
        m_call.result = ScriptAtom::boolean(backBufferAvailable());
        break;
    case NetStreamCore::kSetInBufferSeek:
        c.m_playState.inBufferSeekSwitch = legacy::atomToBoolean(m_call.arg(0), m_heap.rules());
        break;
    case NetStreamCore::kStep:
        // The frame count is argument 3, as in a named command; a shorter call does nothing.
        if (m_call.args.size() >= 4)
            c.m_playback.step(legacy::atomToInt(m_call.arg(3), m_heap.rules()));
        break;
    default:
        // 308, 312, 314 and 344 have no effect; kAttach is not served here.
        break;
    }
}

// attachAudio(microphone) and attachVideo(camera[, snapshotMilliseconds])
// of a legacy stream with a connection; a script-VM stream's compiled
// methods attach its devices themselves.
void NetStreamDispatch::attachDevice()
{
    if (!m_core.m_connection || m_core.scriptBound())
        return;
    ScriptObject* device = m_call.arg(0).objectValue();
    if (m_call.id == NetStreamCore::kAttachAudio) {
        m_core.attachMicrophone(m_host.devices(), device);
        return;
    }
    // Stays empty when the script left the argument out, which attachCamera can tell apart from a
    // snapshot time of 0.
    std::optional<int32_t> snapshot;
    if (m_call.args.size() >= 2)
        snapshot = legacy::atomToInt(m_call.arg(1), m_heap.rules());
    m_core.attachCamera(m_host.devices(), device, snapshot);
}

void NetStreamDispatch::setBufferTime()
{
    double ms = number(0) * 1000.0;
    // The negated test sends NaN to the largest time as well, unlike clampedMilliseconds, which
    // turns it into 0.
    if (!(ms < NetStreamCore::kMaxMilliseconds))
        ms = NetStreamCore::kMaxMilliseconds;
    // Comes before the test for negatives, so a progressive stream asked for 0 or -3 gets its
    // minimum, while one on a server gets 0.
    if (connectedToNull() && ms < NetStreamCore::kMinProgressiveBufferTime)
        ms = NetStreamCore::kMinProgressiveBufferTime;
    if (!(ms > 0))
        ms = 0;
    m_core.setBufferTime(uint32_t(ms));
}

// The arguments are laid out as for the connection's calls: 1 is the command name, 2 the
// responder, and the command's own values start at 3. Without a name that is a string, nothing
// happens.
void NetStreamDispatch::callCommand()
{
    if (m_call.args.size() < 2 || !m_call.arg(1).isString())
        return;
    const std::string name(m_call.arg(1).stringValue());
    const bool plays = name == "play" || name == "play2";
    // A progressive stream sends nothing; its play still starts playback,
    // and a play of null turns it into a stream fed by appendBytes.
    if (connectedToNull()) {
        // play2 and the metadata-only load are a play of the options'
        // streamName (from "start" seconds on); the load reads only the
        // file's data messages.
        if (name == "play2" || name == "loadMetadata") {
            ScriptObject* options = m_call.arg(3).objectValue();
            const ScriptAtom streamName = options ? options->getMember("streamName") : ScriptAtom();
            if (!streamName.isString())
                return;
            // Keeps that layout: argument 0 is passed on, the name becomes "play", the responder
            // slot is left empty and streamName lands at index 3, where the play branch looks for
            // it.
            std::vector<ScriptAtom> rewritten {m_call.arg(0), m_heap.string("play"), ScriptAtom(), streamName};
            if (const ScriptAtom start = options->getMember("start"); start.isNumber())
                rewritten.push_back(m_heap.number(start.numberValue() * 1000.0));
            NativeCall again {m_heap, m_call.thisObject, NetStreamCore::kCall, rewritten, m_call.result};
            again.movie = m_call.movie;
            // Runs the new call through run() and back into this method. The name is now "play",
            // so this branch is not entered a second time.
            NetStreamDispatch(again, m_core, m_host).run();
            // Must follow the nested run, because its play clears m_preloading. The flag stays
            // false when the play produced no source, since there would be no leading data to wait
            // for.
            m_core.m_preloading = name == "loadMetadata" && m_core.progressive() && m_core.progressive()->controller().source();
            return;
        }
        // A plain play ends a metadata-only load that was under way, so the file is played in
        // full.
        if (name == "play")
            m_core.m_preloading = false;
        if (plays && m_core.m_connection) {
            // Play of null switches appended data on; play of a string switches it off again
            // before the file is opened.
            m_core.setDataGeneration(name == "play" && m_call.arg(3).isNull());
            m_core.m_mode = NetStreamCore::Mode::Playing;
            m_core.m_decoderChoiceOpen = false;
            if (name == "play" && m_call.arg(3).isString())
                m_core.playProgressive(std::string(m_call.arg(3).stringValue()));
        }
        // A progressive play's seek (ms) and pause (true, false, or
        // anything else to toggle) are its controller's; so are the seek
        // and pause of appended data.
        NetStreamProgressive* progressive = m_core.progressive();
        // Appended data has no play that opened a file, so progressive() may be null here; seek
        // and pause then go to progressiveSide().
        if (!progressive && m_core.m_dataGeneration && (name == "seek" || name == "pause"))
            progressive = &m_core.progressiveSide();
        if (progressive) {
            // A seek whose position is not a number is ignored.
            if (name == "seek" && m_call.arg(3).isNumber())
                progressive->controller().seek(m_call.arg(3).numberValue());
            else if (name == "pause")
                progressive->controller().pause(m_call.arg(3).isBoolean() ? std::optional<bool>(m_call.arg(3).booleanValue())
                                                                          : std::nullopt);
        }
        return;
    }
    // What the stream's controller does first; it may take the call
    // over, or rewrite it into another.
    RtmpStreamController& controller = m_core.m_rtmp;
    // Commands that no branch below claims keep this value and go to the server as they came. For
    // publish, the group is asked first and the direct route second; when both decline, the
    // command is sent.
    RtmpStreamController::Outcome outcome = RtmpStreamController::Outcome::Send;
    std::vector<ScriptAtom> rewritten;
    if (name == "play")
        outcome = controller.play(m_call.args);
    else if (name == "play2" || name == "loadMetadata")
        outcome = controller.play2(m_call.args, rewritten);
    else if (name == "pause")
        outcome = controller.pause(m_call.args);
    else if (name == "seek")
        outcome = controller.seek(m_call.args);
    else if (name == "publish" && m_core.publishToGroup(m_call.args))
        outcome = RtmpStreamController::Outcome::Handled;
    else if (name == "publish" && m_core.publishDirect(m_call.args))
        outcome = RtmpStreamController::Outcome::Handled;
    // Leaves before a responder is registered, so a call that was taken over leaves no pending
    // call behind.
    if (outcome == RtmpStreamController::Outcome::Handled)
        return;
    // The controller filled rewritten with a complete argument list, and the call starts over with
    // it. Sending and the state changes below then happen in the nested run, not twice.
    if (outcome == RtmpStreamController::Outcome::Rewritten) {
        NativeCall again {m_heap, m_call.thisObject, NetStreamCore::kCall, rewritten, m_call.result};
        again.movie = m_call.movie;
        NetStreamDispatch(again, m_core, m_host).run();
        return;
    }
    // Transaction 0 goes out when there is no responder. Otherwise the responder is registered
    // before the command is sent, so it is already known when a reply comes.
    uint32_t transaction = 0;
    if (ScriptObject* responder = m_call.arg(2).objectValue())
        transaction = m_core.m_connection->addPendingCall(responder);
    // A direct publisher has no server to tell, yet its local state still changes below. The size
    // test is needed because subspan(3) on a shorter list is undefined.
    if (!m_core.m_directPublisher)
        m_core.sendCommand(name, transaction, m_call.args.size() > 3 ? m_call.args.subspan(3) : std::span<const ScriptAtom>());
    // What the controllers do beyond the command: the stream plays or
    // publishes from now on, and the decoder choice is closed.
    if (plays) {
        // A paused stream keeps its mode, so a play does not mark it as running.
        if (!m_core.m_paused)
            m_core.m_mode = NetStreamCore::Mode::Playing;
        m_core.m_decoderChoiceOpen = false;
        // Direct mode follows the buffer time at the moment of the play: 0 turns it on, anything
        // else turns it off.
        m_core.setDirectMode(m_core.m_bufferTime == 0);
    } else if (name == "publish") {
        // Publish with a string name starts publishing; without one the core is told false.
        m_core.startPublishing(m_call.arg(3).isString());
    }
}

void NetStreamDispatch::sendData()
{
    // Data goes out while publishing over a real connection, with at least the handler name. In
    // other states the call is dropped silently.
    if (m_core.m_mode != NetStreamCore::Mode::Publishing || m_call.args.empty() || connectedToNull())
        return;
    uint8_t kind = 0;
    // writeValues reports through kind which of the two message types it wrote, so the bytes and
    // the type sent below agree.
    const std::vector<uint8_t> bytes = m_core.writeValues(m_call.args, kind, NetStreamCore::kAmf0Data, NetStreamCore::kAmf3Data);
    // The timestamp depends on the route: player time for a direct publisher, the publish clock
    // for a group, and that clock converted to wire time for a server.
    m_core.sendPublished(NetStreamCore::kDataChannel, kind, bytes,
        m_core.directPublisher() ? m_core.playerTime()
        : m_core.groupRouted()  ? m_core.publishClock()
                                : m_core.publishWireTime(m_core.publishClock()));
    // Moves the stream's time on without counting a frame, as data is not video.
    m_core.updateTime(false);
}

void NetStreamDispatch::info()
{
    ScriptObject* out = m_heap.makeObject();
    m_call.result = ScriptAtom::object(out);
    // The meters' figures and the buffers'; the round trip and the loss
    // rates are the transport's (none over RTMP), dropped frames the
    // decoding's.
    const NetStreamCore& c = m_core;
    // Paired with kInfoMembers by position; the fixed 0 at index 17, for example, belongs to
    // "SRTT". The array takes its size from the names, so a value left out would shift the ones
    // after it and leave a 0 at the end.
    const std::array<double, kInfoMembers.size()> values = {
        c.byteMeterRate(0), c.byteMeterCount(0), c.maxBytesPerSecond(), c.byteMeterRate(KmxTag::kAudio), c.byteMeterCount(KmxTag::kAudio),
        c.byteMeterRate(KmxTag::kVideo), c.byteMeterCount(KmxTag::kVideo), c.byteMeterRate(NetStreamCore::kAmf0Data),
        c.byteMeterCount(NetStreamCore::kAmf0Data), c.droppedFrames(), c.playbackBytesPerSecond(),
        double(c.trackBufferBytes(KmxTag::kAudioTrack)), double(c.trackBufferBytes(KmxTag::kVideoTrack)),
        double(c.trackBufferBytes(KmxTag::kDataTrack)), c.trackBufferLength(KmxTag::kAudioTrack),
        c.trackBufferLength(KmxTag::kVideoTrack), c.trackBufferLength(KmxTag::kDataTrack), 0, c.lossRate(KmxTag::kAudio),
        c.lossRate(KmxTag::kVideo),
    };
    for (size_t i = 0; i < kInfoMembers.size(); ++i)
        out->setMemberByName(kInfoMembers[i], m_heap.number(values[i]));
}

// Shared by the back buffer length and the in-buffer seek getter, so the two cannot disagree.
bool NetStreamDispatch::backBufferAvailable() const { return m_core.inBufferSeekAvailable(); }

} // namespace media::stream
