#pragma once
// The native object behind one NetStream of either script language: its
// settings and counters, its four send channels on the connection's RTMP
// writer, its playback buffer and immediate queues, and the one dispatcher
// of its numbered methods (invoke, over the legacy engine's native call
// record; NetStreamDispatch.cpp). Data messages, stream time and the frame
// rate are NetStreamData.cpp.
//
// What a play, play2, seek or pause of a server's stream does beyond (or
// instead of) sending its command is the RtmpStreamController's; a
// publish to a server sends its command, then the attached camera's
// messages and the script's data messages on the publish clock
// (NetStreamPublishing.cpp). On a connection made with
// connect(null) nothing goes to a server: play(null) feeds the stream from
// appendBytes, and play(url) plays a local file through the progressive
// controller and source (NetStreamProgressive); seek and pause there do
// nothing yet. The decode path's fields (codec ids, output times, the
// decoder's wishes) hold their reset values until a decode path sets them.
//
// Ownership: the legacy NetStream object holds the core as its native data
// (kind kLegacyKind) and destroys it with itself; the core holds its
// connection link until detach. Main thread, except what the transport's
// threads reach through the send channels (RtmpQueueStream) and the
// playback buffer, which have their own locks.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "media/stream/buffer/DirectTagQueue.h"
#include "media/stream/buffer/KmxTagQueue.h"
#include "media/sound/SoundXform.h"
#include "media/stream/buffer/StreamAudioClock.h"
#include "media/stream/buffer/StreamPlayState.h"
#include "media/stream/core/ByteRateMeter.h"
#include "media/stream/core/RtmpStreamController.h"
#include "media/stream/core/StreamSoundOwners.h"
#include "media/stream/core/PlatformVideoSurface.h"
#include "media/stream/decode/HeapFrameSurfaces.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/play/AppendedBytesReader.h"
#include "media/stream/play/PlayingStream.h"
#include "media/stream/publish/PublishQueue.h"
#include "media/stream/tags/TagList.h"
#include "net/realtime/rtmp/RtmpMessageQueue.h"
#include "net/realtime/rtmp/RtmpStreamEndpoint.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/threads/TSafeThread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {
class NativeHandler;
struct NativeCall;
class ScriptHeap;
class ScriptObject;
}

namespace media::stream {

class NetStreamCore;
class NetStreamProgressive;
class StreamConnectionLink;

// A capture device's hold on the stream it publishes into (the camera's
// link, made by the capture side): destroying it takes the device off the
// stream.
class StreamDeviceLink {
public:
    virtual ~StreamDeviceLink() = default;
};

// The player's capture devices as a stream attaches them (attachAudio,
// attachVideo), served by the capture side, which makes the links.
class StreamDevices {
public:
    enum Kind : uint8_t { kMicrophone, kCamera };
    enum class Attach : uint8_t { NoDevice, Same, Attached };
    // 'device' is a legacy Microphone (Camera) object: one that stands for
    // a device of the player other than the stream's gives the stream a
    // link to it (Attached); the stream's own is Same; an object of no
    // device is NoDevice, and nothing changes.
    virtual Attach attach(Kind kind, NetStreamCore& stream, legacy::ScriptObject* device) = 0;

protected:
    ~StreamDevices() = default;
};

// What the dispatcher asks of the script side that serves the NetStream
// class: the link of a NetConnection object, the making of a new core (a
// script-bound one for the newer language), the handler the prototype's
// native properties call, and the player's capture devices (none: the
// devices are never attached).
class NetStreamHost {
public:
    virtual StreamConnectionLink* linkOf(legacy::ScriptObject* connection) = 0;
    virtual std::unique_ptr<NetStreamCore> makeCore(legacy::ScriptHeap& heap, StreamConnectionLink& connection, legacy::NativeCall& call);
    virtual legacy::NativeHandler& propertyHandler() = 0;
    virtual StreamDevices* devices() { return nullptr; }

protected:
    ~NetStreamHost() = default;
};

class NetStreamCore : private qnet::RtmpQueueStream, private qnet::RtmpStreamEndpoint, private StreamPlayHost, private AppendedTagSink,
                      private DecodingHost, private StreamStatusTarget {
public:
    // The native kind of a legacy NetStream object, and of a NetConnection.
    static constexpr uint8_t kLegacyKind = 16;
    static constexpr uint8_t kConnectionKind = 15;
    // What the decode path's codec fields hold before any media.
    static constexpr uint32_t kNoCodec = 2048;
    static constexpr uint32_t kMinProgressiveBufferTime = 2000;
    static constexpr uint32_t kMaxMilliseconds = 4294967295u;
    // The message kinds the stream writes and reads besides media: data
    // (AMF0, or AMF3 with a leading 0) and commands likewise.
    static constexpr uint8_t kAmf0Data = 18;
    static constexpr uint8_t kAmf3Data = 15;
    static constexpr uint8_t kAmf0Command = 20;
    static constexpr uint8_t kAmf3Command = 17;
    // The server capability that allows seeking inside the client's buffer.
    static constexpr uint32_t kInBufferSeekCapability = 0x40;
    // Data messages dispatched in a row per tick at most.
    static constexpr int kDataMessagesPerTick = 17;
    // Values read of one data message, or of one command, at most.
    static constexpr size_t kMaxDataValues = 64;
    // Commands of the server handled per tick at most.
    static constexpr int kCommandsPerTick = 16;

    enum Method : int32_t {
        kClose = 0,
        kAttachAudio = 1,
        kAttachVideo = 2,
        kSend = 3,
        kSetBufferTime = 4,
        kGetCheckPolicyFile = 5,
        kSetCheckPolicyFile = 6,
        kConstructLegacy = 200,
        kStreamIdAssigned = 201,
        kCall = 202,
        kConstruct = 203,
        kGetTime = 300,
        kGetCurrentFps = 301,
        kGetBufferTime = 302,
        kGetBufferLength = 303,
        kGetLiveDelay = 304,
        kGetBytesLoaded = 305,
        kGetBytesTotal = 306,
        kGetTotalFrames = 307,
        kSetTotalFrames = 308,
        kGetVideoCodecID = 311,
        kSetVideoCodecID = 312,
        kGetAudioCodecID = 313,
        kSetAudioCodecID = 314,
        kGetFarID = 340,
        kGetNearNonce = 341,
        kGetFarNonce = 342,
        kGetInfo = 343,
        kGetMulticastInfo = 344,
        kAttach = 345,
        // The reliability flags of a legacy stream's properties (a
        // script-VM stream reaches them through its own natives).
        kGetAudioReliable = 360,
        kSetAudioReliable = 361,
        kGetVideoReliable = 362,
        kSetVideoReliable = 363,
        kGetDataReliable = 364,
        kSetDataReliable = 365,
        kGetMaxPauseBufferTime = 400,
        kSetMaxPauseBufferTime = 401,
        kGetBufferTimeMax = 410,
        kSetBufferTimeMax = 411,
        kGetBackBufferTime = 450,
        kSetBackBufferTime = 451,
        kGetBackBufferLength = 452,
        kStep = 453,
        kGetInBufferSeek = 454,
        kSetInBufferSeek = 455,
    };

    // The send channels, in their order.
    enum Channel : int { kAudioChannel = 0, kVideoChannel = 1, kDataChannel = 2, kFourthChannel = 3, kChannelCount = 4 };
    struct ChannelSetting {
        uint32_t weight;
        uint32_t limit;
        uint32_t dropCount;
    };
    static const std::array<ChannelSetting, kChannelCount> kChannelSettings;

    enum class Mode : uint8_t { Idle = 0, Publishing = 1, Playing = 2 };

    // The special peer arguments of construction.
    static constexpr std::string_view kDirectConnections = "directConnections";
    static constexpr std::string_view kConnectToServer = "connectToVRN";

    // The handler names a data message may not call, nor raise an event for.
    static bool isReservedName(std::string_view name);

    NetStreamCore(legacy::ScriptHeap& heap, StreamConnectionLink& connection);
    virtual ~NetStreamCore();
    NetStreamCore(const NetStreamCore&) = delete;
    NetStreamCore& operator=(const NetStreamCore&) = delete;

    // The core of a legacy NetStream object, or null.
    static NetStreamCore* of(const legacy::ScriptObject* object);

    // ---- The dispatcher (NetStreamDispatch.cpp) ----
    // Runs method call.id; the result of getters goes to call.result.
    // Calls whose preconditions fail do nothing. Construction (200, 203)
    // takes the stream object, the NetConnection object and the peer
    // argument; 201 and 202 take the stream object first.
    static void invoke(legacy::NativeCall& call, NetStreamHost& host);

    // ---- Life ----
    // Closes the current play or publish: with 'deleteOnServer' the stream
    // is deleted on the server too. Sends closeStream (and deleteStream)
    // to the server of a stream that has its id.
    void close(bool deleteOnServer);
    // Forgets what the decode path set up.
    void resetDecoding(bool forget, bool full);
    void applyBufferTime(uint32_t ms, bool flush);
    // Leaves the connection for good (the connection goes, or the object).
    void detach();
    StreamConnectionLink* connection() const { return m_connection; }
    legacy::ScriptObject* legacyObject() const { return m_legacyObject; }
    void setLegacyObject(legacy::ScriptObject* object) { m_legacyObject = object; }
    // The client whose methods data messages call: the legacy object.
    virtual legacy::ScriptObject* client() const { return m_legacyObject; }

    // ---- The feeder thread ----
    // The decoding path's pass, run on the thread "NetStreamDataFeeder"
    // each time the feeder is woken while it runs (set before starting).
    void setFeederPass(std::function<void()> pass) { m_feederPass = std::move(pass); }
    // Starts the thread unless it runs (one still ending is waited for
    // first). Stopping wakes it and waits until it has ended, however long
    // its pass takes: the thread is never left running with what it uses.
    void startFeeder() override;
    void stopFeeder() override;
    void wakeFeeder() override;
    bool feederRunning() const { return m_feeder.isRunning(); }

    // ---- Incoming (NetStreamIncoming.cpp) ----
    // What the transport's dispatch reaches (the reader thread).
    qnet::RtmpStreamEndpoint& endpoint() { return *this; }
    // The tick's receive step: the commands the server sent on the
    // stream's id (at most kCommandsPerTick), then the due data messages.
    void service();
    // One command message of the server (AMF0 values: name, transaction,
    // null, arguments): "onStatus" to the stream's status delivery, any
    // other name that is not reserved to the client's method.
    void onCommandMessage(const uint8_t* bytes, size_t length);
    uint64_t receivedBytes(int track) const { return m_receivedBytes[size_t(track)].load(); }

    // ---- Publishing (NetStreamPublishing.cpp) ----
    // publish(name) on a server stream: the publish clock starts at 0 and
    // the publish queue starts empty; publish(false) or no name unpublishes.
    void startPublishing(bool named);
    bool publishing() const { return m_mode == Mode::Publishing; }
    // Milliseconds since the current publish began (0 when not publishing).
    uint32_t publishClock() const;
    // The publish clock at player-clock time 'playerMs'.
    uint32_t publishTimeAt(uint32_t playerMs) const;
    // What a message stamped with publish time 'publishMs' is given so
    // that it goes out at that time (the writer counts from its own start).
    uint32_t publishWireTime(uint32_t publishMs) const;
    // An encoded audio or video message of an attached device, stamped at
    // the player clock: while the stream publishes to a server it takes the
    // stream id and the publish clock's time and goes out reliably on its
    // channel; otherwise it is deleted.
    void publishMedia(std::unique_ptr<KmxTag> message);
    // A device's message from another thread (the microphone's capture):
    // kept until the stream's next service, which publishes it.
    void queueDeviceMedia(std::unique_ptr<KmxTag> message);
    // One message out on a channel (kAudioChannel .. kFourthChannel): a
    // reliable one through the publish queue while the queue is active
    // (a buffer time is set), everything else straight onto the channel.
    void sendCommandMessage(std::unique_ptr<KmxTag> message, int channel, bool reliable);
    const PublishQueue& publishQueue() const { return m_publishQueue; }
    // The camera the stream publishes (null: none). Setting one destroys
    // the previous link; forgetting leaves the link to its owner.
    void setCameraLink(std::unique_ptr<StreamDeviceLink> link);
    StreamDeviceLink* cameraLink() const { return m_cameraLink.get(); }
    StreamDeviceLink* forgetCameraLink(StreamDeviceLink* link);
    // The microphone likewise.
    void setMicrophoneLink(std::unique_ptr<StreamDeviceLink> link);
    StreamDeviceLink* microphoneLink() const { return m_microphoneLink.get(); }
    // attachVideo(camera[, snapshotMilliseconds]): the camera the stream
    // has already changes nothing; another takes the stream (with the
    // snapshot time when one is given: -1 on a script-VM stream asks for
    // none); null or an object of no camera detaches it. Either way the
    // snapshot fields start cleared.
    void attachCamera(StreamDevices* devices, legacy::ScriptObject* camera, std::optional<int32_t> snapshotMilliseconds);
    // attachAudio(microphone): another microphone replaces the stream's,
    // null or an object of no microphone detaches it; after either, the
    // stream's sound so far ends with an empty audio message.
    void attachMicrophone(StreamDevices* devices, legacy::ScriptObject* microphone);
    bool snapshotRequested() const { return m_snapshotRequested; }
    int32_t snapshotMilliseconds() const { return m_snapshotMilliseconds; }
    // A script-VM stream: its devices attach through its compiled methods.
    virtual bool scriptBound() const { return false; }
    // ---- Direct connections and peer streams (NetStreamPeers.cpp) ----
    // A stream made with a peer ID plays from that peer; a stream made for
    // a peer's incoming flow (takePeer) stands for that peer on this side:
    // both send on the peer session's flows instead of the RTMP channels.
    const std::string& farPeerId() const { return m_farPeerId; }
    bool madeForPeer() const { return m_madeForPeer; }
    bool peerRouted() const { return m_madeForPeer || !m_farPeerId.empty(); }
    // Made with a group specifier ("G:..."): it publishes into a group
    // or plays from one through the peer session (NetStreamGroups.cpp).
    bool groupBound() const;
    // Group-bound on a connection that routes groups: what it sends goes
    // into the group.
    bool groupRouted() const;
    // The group stream a group-bound stream plays was taken over by
    // another (or first found): the queued media of the one before goes
    // (any thread; the queue has its own lock), and, on the player's
    // thread, the script hears "NetStream.MulticastStream.Reset".
    void resetForMulticastStream();
    void reportMulticastStreamReset();
    // The stream now stands for a peer whose flow names 'streamId'.
    void takePeer(uint32_t streamId);
    // The name a direct publisher publishes, and the one a peer's stream
    // plays ("/name"; empty: none).
    const std::string& publishedName() const { return m_publishedName; }
    const std::string& playedName() const { return m_playedName; }
    // A message of the stream's own publishing: a direct publisher copies
    // it to each subscriber that takes it (audio only with receiveAudio,
    // video only with receiveVideo, nothing while the peer paused; video
    // to a subscriber whose flow could not take it waits for a keyframe);
    // any other stream sends it on its channel.
    void sendPublished(int channel, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp);
    // farID (kGetFarID), nearNonce or farNonce of a stream between peers:
    // the peer's ID it was made with, else the peer session's facts; empty
    // when there are none.
    std::string peerText(int32_t method);
    // The peer streams a direct publisher serves now, oldest first.
    std::vector<NetStreamCore*> subscribers() const;
    // A peer's play of 'values' (name, transaction, null, name, start,
    // len, reset) on the stream made for it.
    void onPeerPlay(std::span<const legacy::ScriptAtom> values);
    // The publisher serving this stream lets it go: it waits again.
    void onPeerCloseStream();
    bool receiveAudio() const { return m_receiveAudio; }
    bool receiveVideo() const { return m_receiveVideo; }
    bool peerPaused() const { return m_peerPaused; }
    bool waitingForKeyframe() const { return m_waitingForKeyframe; }
    bool waitingSubscriber() const { return m_waitingSubscriber; }
    // Which of the stream's messages go fully reliably to its peer: sound
    // (reliable unless the script turned it off), pictures and data.
    // Turning one off lets the flow abandon a late message of that kind
    // (audio only in the codecs that bear loss, video only in codecs 2
    // and 7). A flag the script set is kept against its publisher's.
    enum ReliableKind : int { kAudioReliable = 1, kVideoReliable = 2, kDataReliable = 4 };
    bool reliable(ReliableKind kind) const;
    // The script's setter: stored, handed to the subscribers, then marked
    // as the script's own.
    void setReliable(ReliableKind kind, bool on);
    // The subscribers whose flag of a kind in 'kinds' their script never
    // set take this stream's (under the subscriber lock).
    void propagateReliability(int kinds);
    // An onStatus message of (level, code, description) to the peer, on
    // the data channel.
    void statusLevelMessage(const char* level, const char* code, const std::string& description);
    // The sample access message, then StreamBegin, on the data channel.
    void sendStreamBegin();
    void sendSampleAccess();

    // ---- Statistics (NetStreamStatistics.cpp) ----
    // The seven meters, in this order.
    enum Meter : int { kVideoMeter, kAudioMeter, kDataMeter, kAllMeter, kVideoCountMeter, kDecodeMeter, kDecodeClockMeter, kMeterCount };
    // What one message sent or received adds (any thread): video 9,
    // audio 8, anything else data; every message to the all-messages
    // meter, and each video message 100 to the video message count.
    void recordSentBytes(uint32_t bytes, uint8_t messageType);
    // The server's buffer ran empty (31) or is ready again (32).
    void recordMarker(uint16_t kind);
    // By message type: 0 all messages, 8 audio, 9 video, 18 data, 51 the
    // video message count; any other type 0.
    double byteMeterRate(uint8_t messageType) const;
    double byteMeterCount(uint8_t messageType) const;
    double maxBytesPerSecond() const;
    double playbackBytesPerSecond() const;
    // A media message the decoding path took in: its bytes at its own time,
    // and with 'clockToo' at the player clock as well.
    void recordDecodeInput(uint32_t bytes, uint32_t time, uint8_t messageType, bool clockToo);
    // The playback report of the stream's decoding (frame rates, codec,
    // bit rates, the process's CPU and memory, size, render path, URL),
    // one line ending "\r\n"; empty when no frame-rate sample was taken.
    std::string videoStatisticsLine() const;
    // The report into the connection's statistics log, when that is on
    // (close writes it first).
    void logVideoStatistics();
    double lossRate(uint8_t messageType) const;
    // Pictures the decoding dropped as late (skipped before decoding or
    // decoded too late to show), as its component last counted them; 0
    // after a close.
    double droppedFrames() const;
    void setLossRate(uint8_t messageType, double value);
    void resetMeters();

    // ---- Identity and mode ----
    uint32_t streamId() const override { return m_streamId; }
    bool streamIdBound() const override { return m_streamIdBound; }
    // The server gave the stream its id: every channel's queued messages
    // take it and go.
    void assignStreamId(uint32_t id);
    Mode mode() const { return m_mode; }
    bool directPublisher() const { return m_directPublisher; }
    // The group specifier a stream was made with ("G:..."), else empty.
    const std::string& groupSpecifier() const { return m_groupSpecifier; }
    // What play, pause, seek and close do on a server connection.
    RtmpStreamController& rtmp() { return m_rtmp; }
    const std::string& connectionUri() const { return m_connectionUri; }
    // The name last played, or the one the server's Play.Start or
    // Play.Transition named.
    const std::string& streamName() const { return m_streamName; }
    qnet::RtmpMessageQueue& channel(int index) { return *m_channels[size_t(index)]; }

    // ---- Settings ----
    // Stream option bits: the platform's decoding, and buffered mode kept
    // at a buffer time of 0.
    static constexpr uint32_t kOptionPlatformDecoding = 1;
    static constexpr uint32_t kOptionKeepBuffered = 1u << 5;
    uint32_t streamOptions() const { return m_streamOptions; }
    void setStreamOptions(uint32_t options) { m_streamOptions = options; }
    // The script's buffer time: nothing when unchanged; 0 is kept as 1 ms
    // with the keep-buffered option; the server of a stream with its id is
    // told the new length (SetBufferLength). From a buffer time to 0 on a
    // live stream (not progressive, no keep-buffered option) every queued
    // data, video and audio tag moves to the direct queue and the stream
    // enters direct mode; from 0 to a buffer time the direct queue's data
    // and video tags move back (disposable frames dropped, its audio
    // dropped) and the clock resyncs at the stream's time.
    void setBufferTime(uint32_t ms);
    uint32_t bufferTime() const { return m_bufferTime; }
    uint32_t maxPauseBufferTime() const { return m_maxPauseBufferTime; }
    uint32_t backBufferTime() const { return m_backBufferTime; }
    uint32_t bufferTimeMax() const { return m_bufferTimeMax; }
    void setBufferTimeMax(uint32_t ms) { m_bufferTimeMax = ms; }
    bool checkPolicyFile() const { return m_checkPolicyFile; }
    void setCheckPolicyFile(bool value) { m_checkPolicyFile = value; }
    bool useHardwareDecoder() const { return m_useHardwareDecoder; }
    // False once playback started: the preference can no longer change.
    bool decoderChoiceOpen() const { return m_decoderChoiceOpen; }
    bool setUseHardwareDecoder(bool value);
    // The jitter-buffer preference of the stream's sound, as set; it reads
    // true whatever was set while the playing sound is Speex or G.711,
    // which always take one. The stream's decode path has no jitter buffer
    // of its own: the preference is only kept.
    bool useJitterBuffer() const;
    void setUseJitterBuffer(bool value) { m_useJitterBuffer = value; }
    // A metadata-only load of a progressive stream (preloadEmbeddedData).
    bool preloading() const { return m_preloading; }
    void setPreloading(bool on) { m_preloading = on; }
    // The stream's sound transform (the playing audio's, once a decode
    // path plays audio).
    const media::SoundXform& soundTransform() const { return m_soundTransform; }
    void setSoundTransform(const media::SoundXform& xform)
    {
        m_soundTransform = xform;
        m_playing.setSoundTransform(xform);
    }
    // The clips its sound is attached to; the first one's transform is the
    // played sound's while the stream has none of its own (taken at each
    // step of a local playback). A clip holds the list weakly.
    std::shared_ptr<StreamSoundOwners> soundOwners() const { return m_soundOwners; }
    // Playing null on a progressive stream: the media comes from appendBytes.
    bool dataGeneration() const { return m_dataGeneration; }

    // ---- Appended bytes (NetStreamAppended.cpp) ----
    enum class AppendAction { ResetBegin, ResetSeek, EndSequence };
    // Enters or leaves the mode fed by appendBytes; entering starts a new
    // sequence whose times stay as the data has them.
    void setDataGeneration(bool on);
    // Container bytes of the script: the end of input is cleared, then the
    // reader cuts them into tags for the playback buffer (data messages to
    // the data path). Both calls do nothing outside that mode. With a
    // buffer time of 0 the buffer takes no media tags (the unbuffered queue
    // is not there yet).
    void appendBytes(const uint8_t* bytes, size_t length);
    // A new file follows (ResetBegin) or the data continues at a tag
    // elsewhere (ResetSeek), either landing at the stream's time; or the
    // data ends.
    void appendBytesAction(AppendAction action);
    const AppendedBytesReader& appendedReader() const { return m_appended; }
    // A seek of such a stream (its controller's): at a target of 0 or more
    // what is buffered and decoded goes and the stream's time becomes the
    // target; either way appends are ignored until the script's next
    // reset, and Seek.Notify with the target as "seekPoint" (seconds)
    // comes at the next frame step, for the script to append from there.
    void seekAppended(double ms);
    bool appendsAwaitReset() const { return m_appendsAwaitReset; }

    // ---- Local playback (NetStreamPlaying.cpp) ----
    // Tags that come from the player itself rather than a server: the
    // appended-bytes reader's, or a progressive download's. A source calls
    // startLocalPlayback once per play, then deliverTag for each tag in
    // file order, then endOfDeliveredTags when it has no more (a later
    // deliverTag clears that mark). Player thread.
    void startLocalPlayback(bool progressive);
    // Data messages to the data path, media tags to the playback buffer.
    void deliverTag(std::unique_ptr<KmxTag> tag);
    void endOfDeliveredTags();
    // The play ends: the component goes; the displays stay attached.
    void stopLocalPlayback();
    bool localPlayback() const { return m_localPlayback; }
    // play(url) on a stream connected to null: a progressive download or
    // local file (NetStreamProgressive); its source steps with the stream.
    void playProgressive(const std::string& url);
    NetStreamProgressive* progressive() const { return m_progressive.get(); }
    // The progressive side, made on first use (a seek of appended data
    // goes through its controller too).
    NetStreamProgressive& progressiveSide();
    // The platform player's surface the stream's video is shown on (a
    // StageVideo it is attached to), or none. Its owner keeps it; the stream
    // holds it weakly. Set on the player's thread; whether there is one is
    // read on the progressive worker too.
    void setPlatformVideoSurface(std::weak_ptr<PlatformVideoSurface> surface)
    {
        m_platformSurface = std::move(surface);
        m_hasPlatformSurface = !m_platformSurface.expired();
    }
    std::shared_ptr<PlatformVideoSurface> platformVideoSurface() const { return m_platformSurface.lock(); }
    bool hasPlatformVideoSurface() const { return m_hasPlatformSurface.load(); }
    // The version of the content that made the stream (the heap's while
    // none was set); the progressive play follows its rules.
    void setContentVersion(int32_t version) { m_contentVersion = version; }
    int32_t contentVersion() const;
    // The URL of the movie that made the stream (empty: none known): whose
    // request a progressive download is.
    void setCreatorUrl(std::string url) { m_creatorUrl = std::move(url); }
    const std::string& creatorUrl() const { return m_creatorUrl; }
    // The frame service's step of a local playback: the stream's clock,
    // then the playing stream's per-frame step (set-up, delivery to the
    // decoder, the due picture on the attached display).
    void stepPlaying();
    // The playing stream its displays attach to.
    PlayingStream& playing() { return m_playing; }
    // Decoding on threads: the feeder thread delivers the tags once a
    // component is set up, and the decoder host runs its own threads.
    // Off (inline, one fixed point of the step: deterministic) unless set
    // before the play.
    void setDecodingThreads(bool on) { m_decodingThreads = on; }
    bool decodingThreads() const { return m_decodingThreads; }
    uint32_t videoCodec() const { return m_videoCodec; }
    uint32_t audioFormat() const { return m_audioFormat; }
    bool closeDeferred() const { return m_closeDeferred; }
    bool dispatchingStatus() const { return m_dispatchingStatus; }
    void setDispatchingStatus(bool on) { m_dispatchingStatus = on; }

    // ---- Data messages, time, frame rate (NetStreamData.cpp) ----
    // A data message into the stream: into the playback buffer while a
    // buffer time is set, else into the immediate data queue.
    void receiveDataMessage(std::unique_ptr<KmxTag> message);
    // One due data message dispatched ('message' given: that one): true
    // when one was dispatched.
    bool pollDataMessage(std::unique_ptr<KmxTag> message = nullptr);
    // The tick's receive step: up to kDataMessagesPerTick in a row.
    int pollDataMessages();
    // End of playback: the held Play.Complete message, when due, reaches
    // the client; true when one was dispatched.
    bool dispatchPlayStatusTag();
    // The client's onPlayStatus with {code: "NetStream.Play.Complete", level: "status"}.
    void callPlayComplete();
    // A metadata-only load reached the empty data message that follows the
    // file's leading data: the load ends, its file goes, and the client
    // hears the Play.Complete.
    void endPreload();
    void markEndOfStreamData() { m_endOfStreamDataPending = true; }
    bool endOfStreamDataPending() const { return m_endOfStreamDataPending; }
    // Decodes the AMF0 values of 'bytes' (at most kMaxDataValues, to the
    // first error) and dispatches the handler they name.
    void dispatchDataMessage(const uint8_t* bytes, size_t length, uint32_t timestamp);
    // Width, height and frame rate from an onMetaData message's values.
    void readVideoMetadata(std::span<const legacy::ScriptAtom> values);
    // The playback position used for data messages, in ms.
    uint32_t dataTime() const;
    void updateTimeFromBuffer();
    // time = the player clock - the start offset; with 'countFrame' a frame.
    void updateTime(bool countFrame);
    void countFrame(bool newFrame);
    double time() const;
    double currentFps() const;
    uint32_t decodedFrames() const;
    int32_t videoWidth() const { return m_videoWidth; }
    int32_t videoHeight() const { return m_videoHeight; }
    double metadataFrameRate() const { return m_metadataFrameRate; }
    bool audioSampleAccess() const { return m_audioSampleAccess; }
    bool videoSampleAccess() const { return m_videoSampleAccess; }
    // What a publisher lets its subscribers read of its sound and pictures.
    void setSampleAccess(bool audio, bool video)
    {
        m_audioSampleAccess = audio;
        m_videoSampleAccess = video;
    }
    // The kept payload of the last onMetaData and onXMPData.
    const std::vector<uint8_t>& keptMetadata() const { return m_metadata; }
    const std::vector<uint8_t>& keptXmpData() const { return m_xmpData; }
    const KmxTag* pendingPlayComplete() const { return m_pendingPlayComplete.get(); }
    void releaseBufferedMetadata();
    // What the decode path tells (its output times in ms, whether it waits
    // for data); the data messages follow them.
    void noteOutputTime(int track, uint32_t ms);
    // Direct mode: tags bypass the playback buffer through the direct queue.
    // Leaving it empties the direct queue.
    void setDirectMode(bool on);
    bool directMode() const;
    DirectTagQueue& directQueue() { return m_direct; }
    void setTimeFrozen(bool frozen) { m_timeFrozen = frozen; }
    void setStartOffset(double seconds) { m_startOffset = seconds; }
    void setEndOfPlayback(bool ended) { m_endOfPlayback = ended; }
    // Milliseconds buffered.
    uint32_t bufferLength() const;
    // What one track holds: the playback buffer's while a buffer time is
    // set, else the immediate queue's; the data track adds a held
    // Play.Complete's bytes. Lengths in seconds.
    uint64_t trackBufferBytes(int track) const;
    double trackBufferLength(int track) const;
    KmxTagQueue& playbackBuffer() { return m_playback; }
    StreamPlayState& playState() { return m_playState; }

protected:
    legacy::ScriptHeap& heap() const { return m_heap; }
    // What a script-bound stream does differently: its client's handler
    // call and its data events (the legacy stream has no events). True when
    // the client had the handler.
    virtual bool callClientHandler(std::string_view name, std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom* result = nullptr);
    virtual void dispatchDataEvent(uint32_t timestamp, std::string_view name, std::span<const legacy::ScriptAtom> values)
    {
        (void)timestamp;
        (void)name;
        (void)values;
    }
    // A direct publisher asks whether 'subscriber' may play it: the
    // legacy object's onPeerConnect, allowed unless it answers false.
    virtual bool notifyPeerConnect(NetStreamCore& subscriber);
    // A new onMetaData or onXMPData was kept, or the kept ones released.
    virtual void infoChanged() { }
    // A status of the server for this stream: the legacy object's
    // onStatus with 'info'. True when a handler ran.
    virtual bool deliverStatus(const legacy::ScriptAtom& info);

private:
    friend class NetStreamDispatch;
    friend class NetStreamProgressive;
    friend class RtmpStreamController;

    // The publish of a direct publisher or of a stream made for a peer
    // (NetStreamPeers.cpp): true when handled here.
    bool publishDirect(std::span<const legacy::ScriptAtom> args);
    // A group-bound stream's publish (true when handled here: always for
    // such a stream), its play of a name (false stops playing), and one
    // message into the group (false when not taken).
    bool publishToGroup(std::span<const legacy::ScriptAtom> args);
    bool playFromGroup(const legacy::ScriptAtom& name);
    bool sendToGroup(uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp);
    // Peer commands on the stream (receiveAudio, receiveVideo,
    // closeStream, pause, pauseRaw, play): true when 'name' was one.
    bool onPeerCommand(const std::string& name, std::span<const legacy::ScriptAtom> values);
    // A call of a peer to the client's handler, answered when its
    // transaction is not 0.
    void answerPeerCall(const std::string& name, uint32_t transaction, std::span<const legacy::ScriptAtom> values);
    void raiseStatus(const char* code, const char* level, const std::string& description);
    // A direct publisher's subscribers are told it stopped publishing and
    // wait again; the name is cleared.
    void releaseSubscribers();
    // Sends one message toward the peer: false when it was not taken.
    bool sendToPeer(uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp);
    void sendPeerStatus(const char* level, const char* code, const std::string& description);
    // The other direct publishers of the connection.
    std::vector<NetStreamCore*> directPublishers() const;
    void addSubscriber(NetStreamCore& subscriber);
    bool removeSubscriber(NetStreamCore& subscriber);
    // The seconds of the stream clock a peer's times start from.
    double clockSeconds() const;
    // Leaves every publisher's subscribers and lets its own go (detach).
    void leavePeers();

    // Seeking inside the buffered data is possible: a server stream with a
    // buffer time, a server that allows it and the script's switch on.
    bool inBufferSeekAvailable() const;
    // Content of version 12 on hears "NetStream.SeekStart.Notify" first.
    void notifySeekStart(double ms);

    // RtmpQueueStream and RtmpStreamEndpoint (any thread).
    bool closing() const override { return m_closing; }
    bool bufferedMode() const override;
    void countReceivedBytes(uint8_t kind, uint32_t bytes) override;
    void receiveTag(KmxTag* message) override;
    void routeAudio(KmxTag* message) override;
    void enterDirectMode(KmxTag* message) override;
    void queueIncoming(int track, KmxTag* message) override;
    void restartInput(bool flush) override;
    void markEndOfInput() override;
    void setRecorded(bool recorded) override;
    void useRecordedBufferTime() override { }
    void bufferEvent(uint16_t eventType) override { recordMarker(eventType); }
    void truncateAt(uint32_t time, bool endOfSequence) override;
    void endRetainedPause() override;
    void resetSwitchPoint() override { }
    void countSentBytes(uint8_t kind, uint32_t bytes) override;
    // StreamPlayHost.
    uint32_t playerTime() const override;
    // AppendedTagSink: the appended-bytes reader's output.
    void receiveAppendedTag(std::unique_ptr<KmxTag> tag) override;
    void seekPoint(double seconds, uint64_t position) override;
    void endOfAppendedInput() override;
    // The appended data's Seek.Notify infos that wait for this step.
    void postSeekNotices();
    uint32_t appendedStreamId() const override { return m_streamId; }
    // DecodingHost and StreamStatusTarget: the playing stream's decoder
    // host (its loops run inline at the step's fixed point), its frames,
    // and its notices as info objects to the stream's status delivery.
    void dispatchDataTag(std::unique_ptr<KmxTag> tag) override;
    MediaComponent* makeDecoderHost() override;
    std::function<std::unique_ptr<SoundDecoder>(uint32_t code)> soundDecoders() override;
    PlatformDecoderProvider* decoderProvider() override;
    void postStatus(const std::string& code) override;
    FrameAllocator* frameAllocator() override { return &m_frames; }
    MediaEventSink* eventSink() override { return m_playing.eventSink(); }
    void runPasses(MediaComponent* component) override;
    void stopDelivery() override { stopFeeder(); }
    void recordDecodeInput(const KmxTag& tag) override;
    void pictureShown(int32_t width, int32_t height) override;
    bool dispatchStatus(const StreamStatus& status) override;
    // The stream's clock follows the player's while a picture is up and the
    // buffer is not filling: the played audio while the stream's sound
    // channel plays, the player clock otherwise. The channel's source
    // hands nothing while the stream is paused, resyncing or filling.
    void runStreamClock(uint32_t now);

    // Audio or video of the server into the playback buffer.
    void receiveServerMedia(std::unique_ptr<KmxTag> tag);
    // A message the transport held for the stream before it had its id.
    void takeArrived(KmxTag* message);
    void registerChannels();
    void unregisterChannels();
    // A command written as the connection writes them (kind 20, or 17 with
    // a leading 0 under AMF3) on the data channel with the player clock.
    void sendCommand(std::string_view name, uint32_t transaction, std::span<const legacy::ScriptAtom> args);
    std::vector<uint8_t> writeValues(std::span<const legacy::ScriptAtom> values, uint8_t& kind, uint8_t amf0Kind, uint8_t amf3Kind);
    void sendOnChannel(int channel, uint8_t kind, const std::vector<uint8_t>& bytes, uint32_t timestamp);
    // User control event 3: the stream id and the buffer time in ms.
    void sendSetBufferLength();
    // The moves of setBufferTime, under both queues' locks.
    void moveIntoDirectQueue();
    void moveOutOfDirectQueue();
    const KmxTag* peekDataTag();
    std::unique_ptr<KmxTag> takeDataTag();
    // Step 6 of a data message: an AMF3 payload's leading byte; false when
    // the message is to be dropped. 'offset' is where the AMF0 values start.
    static bool amf0Start(const KmxTag& message, size_t& offset);

    legacy::ScriptHeap& m_heap;
    StreamConnectionLink* m_connection;
    legacy::ScriptObject* m_legacyObject = nullptr;   // its native data is this core

    std::array<std::unique_ptr<qnet::RtmpMessageQueue>, kChannelCount> m_channels;
    bool m_channelsRegistered = false;
    StreamPlayState m_playState;
    KmxTagQueue m_playback;
    AppendedBytesReader m_appended {*this};
    // The decoded frames' store and the playing stream over the playback
    // buffer (declared after the buffer: it goes first).
    std::recursive_mutex m_framesLock;
    // Screen video's pictures are composed into these bitmaps.
    HeapFrameSurfaces m_surfaces;
    StreamFrameAllocator m_frames {m_framesLock, this, &m_surfaces, false};
    PlayingStream m_playing {m_playback, m_playState, *this, *this};
    StreamAudioClock m_clock;
    bool m_localPlayback = false;
    // Made by the first progressive play; gone with the core.
    std::unique_ptr<NetStreamProgressive> m_progressive;
    std::weak_ptr<PlatformVideoSurface> m_platformSurface;
    std::atomic<bool> m_hasPlatformSurface {false};
    int32_t m_contentVersion = 0;
    std::string m_creatorUrl;
    bool m_decodingThreads = false;
    // Data tags the feeder thread took, for the next step.
    std::mutex m_feederDataLock;
    TagList m_feederData;
    // The incoming commands' lock.
    mutable std::recursive_mutex m_readerLock;
    // The direct queue (while the buffer time is 0), with the direct-mode
    // flag under its lock.
    DirectTagQueue m_direct;

    // Read by the connection's writer thread as it takes the stream's
    // messages; the id is stored before the bound flag.
    std::atomic<uint32_t> m_streamId {0};
    std::atomic<bool> m_streamIdBound {false};
    Mode m_mode = Mode::Idle;
    bool m_directPublisher = false;
    std::string m_groupSpecifier;
    RtmpStreamController m_rtmp {*this};
    std::atomic<bool> m_closing {false};
    bool m_closeDeferred = false;
    bool m_dispatchingStatus = false;
    bool m_paused = false;
    bool m_checkPolicyFile = false;
    bool m_useHardwareDecoder = true;
    bool m_decoderChoiceOpen = true;
    bool m_useJitterBuffer = false;
    bool m_preloading = false;
    bool m_dataGeneration = false;
    // Appended data after a seek: ignored until a reset; the seek points
    // (seconds) whose Seek.Notify waits for the next step.
    bool m_appendsAwaitReset = false;
    std::vector<double> m_pendingSeekNotices;
    bool m_endOfStreamDataPending = false;
    bool m_endOfPlayback = false;
    media::SoundXform m_soundTransform;
    std::shared_ptr<StreamSoundOwners> m_soundOwners = std::make_shared<StreamSoundOwners>();
    std::string m_streamName;
    std::string m_connectionUri;

    std::atomic<uint32_t> m_bufferTime {0};
    uint32_t m_streamOptions = 0;
    uint32_t m_maxPauseBufferTime = 600000;
    uint32_t m_backBufferTime = 3000;
    uint32_t m_bufferTimeMax = 0;

    // Time, under m_timeLock.
    mutable std::mutex m_timeLock;
    double m_time = 0;
    double m_startOffset = 0;
    bool m_timeFrozen = true;
    uint32_t m_dataTime = 0;
    uint32_t m_audioOutputTime = 0;
    uint32_t m_videoOutputTime = 0;
    uint32_t m_lastAudioOutputAt = 0;

    // The frame rate, under m_frameRateLock.
    mutable std::mutex m_frameRateLock;
    double m_currentFps = 0;
    double m_frameRateSum = 0;
    uint32_t m_frameRateSamples = 0;
    uint32_t m_decodedFrames = 0;
    std::array<uint32_t, 16> m_frameTimes {};

    // The decode pipeline's state (reset by resetDecoding).
    uint32_t m_videoCodec = kNoCodec;
    uint32_t m_audioFormat = kNoCodec;
    double m_metadataFrameRate = 0;
    std::unique_ptr<KmxTag> m_pendingPlayComplete;
    uint32_t m_flags = 0;

    int32_t m_videoWidth = 0;
    int32_t m_videoHeight = 0;
    bool m_audioSampleAccess = false;
    bool m_videoSampleAccess = false;
    std::vector<uint8_t> m_metadata;
    std::vector<uint8_t> m_xmpData;

    // Direct connections: the subscribers under m_subscriberLock.
    std::string m_farPeerId;
    bool m_madeForPeer = false;
    std::string m_publishedName;
    std::string m_playedName;
    mutable std::recursive_mutex m_subscriberLock;
    std::vector<NetStreamCore*> m_subscribers;
    bool m_receiveAudio = true;
    bool m_receiveVideo = true;
    bool m_peerPaused = false;
    bool m_waitingForKeyframe = false;
    bool m_waitingSubscriber = false;
    double m_peerTimeOffset = 0;
    // audioReliable reads 2 until a script stores 0 or 1; the kinds the
    // script set (ReliableKind bits).
    int32_t m_audioReliable = 2;
    bool m_videoReliable = true;
    bool m_dataReliable = true;
    int m_reliableSetByScript = 0;

    // Commands the server sent on the stream's id, under m_readerLock.
    TagList m_incomingCommands;
    std::array<std::atomic<uint64_t>, 3> m_receivedBytes {};
    platform::TSafeThread m_feeder {platform::ThreadType::StreamDataFeeder, platform::TSafeThread::HeapGuard::None};
    platform::PlatformEvent m_feederEvent;
    std::atomic<bool> m_feederRun {false};
    std::function<void()> m_feederPass;
    // Bytes sent by kind: audio, video, data.
    std::array<uint64_t, 3> m_sentBytes {};
    // The meters under m_statsLock (written by the transport's threads).
    mutable std::mutex m_statsLock;
    std::array<ByteRateMeter, kMeterCount> m_meters;
    double m_audioLossRate = 0;
    double m_droppedFrames = 0;
    double m_videoLossRate = 0;

    // Publishing: the queue the RTMP writer pulls media from while a buffer
    // time is set, the player time the publish began at, the camera.
    struct PublishHost final : PublishQueue::Host {
        explicit PublishHost(NetStreamCore& stream) : core(stream) { }
        uint32_t nowMillis() const override { return core.playerTime(); }
        void wakeWriter() override;
        NetStreamCore& core;
    };
    PublishHost m_publishHost {*this};
    PublishQueue m_publishQueue {m_publishHost};
    bool m_publishQueueRegistered = false;
    std::atomic<uint32_t> m_publishStart {0};
    // Device messages of other threads, for the next service (declared
    // before the links, which go first and stop what writes here).
    std::mutex m_deviceMediaLock;
    TagList m_deviceMedia;
    void publishDeviceMedia();
    std::unique_ptr<StreamDeviceLink> m_cameraLink;
    std::unique_ptr<StreamDeviceLink> m_microphoneLink;
    bool m_snapshotRequested = false;
    int32_t m_snapshotMilliseconds = 0;
};

} // namespace media::stream
