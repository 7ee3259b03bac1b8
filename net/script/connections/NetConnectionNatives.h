#pragma once
// The native halves of zolvo.net::NetConnection, NetStream and NetGroup.
//
// Each object is bridged (OxmBridgeObject): its private natives invoke and
// invokeWithArgsArray hand a numbered command to its legacy peer, else to
// its command handler. A NetGroup's handler is its group core;
// a NetConnection's peer is a legacy NetConnection, made with it; a
// NetStream's a plain legacy object whose native data is the stream core
// (the legacy NetStream class serves its commands). Tests install a
// recording handler (setCommandHandler), which takes the commands in place
// of the peer.
//
// A NetConnection owns its NetConnectionCore (connected state, the
// peer-protocol session, its groups and statuses). A NetGroup keeps its
// NetConnection alive while it exists and owns the core its join made.
//
// Main thread only.

#include "gc/barriers/GCMember.h"
#include "gc/barriers/RCPtr.h"
#include "net/script/connections/NetConnectionCore.h"
#include "net/script/connections/LegacyNetGroupClass.h"
#include "net/script/connections/LegacyNetStreamClass.h"
#include "net/script/connections/MulticastSettings.h"
#include "net/script/connections/NetConnectionSession.h"
#include "net/script/groups/NetMonitorRegistry.h"
#include "net/script/bridge/OxmBridgeObject.h"
#include "vm/core/classes/ClassClosure.h"

#include <memory>
#include <vector>

namespace qorex {
class ArrayObject;
class MicrophoneObject;
class String;
}

namespace coreplayer {

class BoundNetConnectionSession;
class CameraObject;
class NetGroupScriptCore;
class PeerSessionTransport;
class SecurityContext;
class ScriptMovie;

// A connection's work is done by its legacy peer (a legacy NetConnection
// made with the object) and the legacy class's natives; a connect runs the
// class's method 300, whose session (BoundNetConnectionSession) is bound to
// this object while it lasts.
class NetConnectionObject final : public OxmBridgeObject, public SessionBinder {
public:
    NetConnectionObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    // A session still bound forgets the object, and the peer's payload (the
    // session's hold on it) is destroyed: the transport closes silently.
    ~NetConnectionObject() override;

    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // A call meant for this object goes to its client when one is set; a
    // "close" (in any case) the client has no property for comes back to
    // this object.
    bool bridgeCallback(qorex::String* name, std::span<const legacy::ScriptAtom> args, qorex::OxmObject* target = nullptr,
        legacy::ScriptAtom* out = nullptr) override;

    // ---- Natives ----
    // SecurityError 2157 for a "vavezizuru:" command, ArgumentError 2004 for
    // one that does not resolve against the running code's URL (the bare
    // "rtmfp:" excepted), the player's security error when networking to
    // it is refused, Error 2158 without a peer; then the class's connect:
    // IOError 2132 when it is refused because a status of this connection
    // is being delivered, IOError 2129 when it fails.
    void connect(qorex::String* command, qorex::ArrayObject* rest);
    double get_httpIdleTimeout();
    void _SetHTTPIdleTimeout(double value);
    // Error 2158 without a peer; then whether the peer (or the message
    // channel) is connected.
    bool get_connected();
    // The peer's route: "none" unless the peer holds text; TypeError 2007
    // for null. Error 2158 without a peer.
    qorex::String* get_proxyType();
    void set_proxyType(qorex::String* value);
    // The peer's member when it is an integer, else 8. Error 2158 without a peer.
    uint32_t get_maxPeerConnections();
    void set_maxPeerConnections(uint32_t value);
    // 0 or 3, the class default when the object was made. ArgumentError
    // 2008 for any other value, ReferenceError 1074 once connected.
    uint32_t get_objectEncoding() { return m_objectEncoding; }
    void set_objectEncoding(uint32_t value);
    // Receives the server's calls; the instance itself when none is set.
    // TypeError 2004 for anything but a non-null object.
    qorex::Atom get_client();
    void set_client(qorex::Atom value);
    // The peer's "uri" when it is a string, else null.
    qorex::String* get_uri();
    // ArgumentError 2126 while not connected; then the connection's
    // answer as a String (null when it gives none) or a Boolean.
    qorex::String* get_connectedProxyType();
    bool get_usingTLS();
    qorex::String* get_protocol();
    qorex::String* get_nearID();
    qorex::String* get_farID();
    qorex::String* get_nearNonce();
    qorex::String* get_farNonce();
    // ArgumentError 2126 while not connected; a new Array of the streams
    // of peers that subscribed and were not taken up yet, in order.
    qorex::OxmObject* get_unconnectedPeerStreams();

    NetConnectionCore& core() { return *m_core; }
    // The session bound to this object, null when none.
    BoundNetConnectionSession* session() const { return m_session; }
    void setSession(BoundNetConnectionSession* session) { m_session = session; }
    // The movie whose code made the object (null when no movie code ran).
    ScriptMovie* creatorMovie() const { return m_creatorMovie; }
    // Whether the connection runs a connected peer-to-peer session: a
    // bound session whose peer-protocol session takes groups, or whose
    // peer-to-peer adapter is connected with its groups ready.
    bool hasConnectedPeerSession() const;

    // SessionBinder: method 300's session, and its refusal as a
    // "netStatus" event.
    std::unique_ptr<NetConnectionSession> bindSession(NetConnectionList& list, legacy::ScriptHeap& heap, legacy::ScriptObject* peer,
        NetConnectionSession::Kind kind) override;
    void refuseConnect() override;
    // The streams of subscribing peers not taken up yet (null entries are
    // skipped when read).
    qorex::ArrayObject* unconnectedPeerStreams() const;
    // The stream leaves unconnectedPeerStreams (the others keep their order).
    void forgetUnconnectedPeerStream(qorex::Atom stream);

protected:
    // A call's responder and values, and a header's value, keep their
    // identity as stand-ins of the VM values (written by the VM's codec).
    legacy::ScriptAtom peerArgument(uint32_t command, uint32_t index, qorex::Atom value) override;

private:
    void makePeer();
    // Error 2158 without a peer.
    legacy::ScriptObject* requirePeer();
    bool hasProperty(qorex::OxmObject* object, qorex::String* name);
    // ArgumentError 2126 while not connected.
    void requireConnected();
    // The answer of property command 'command' as a String, null for none.
    qorex::String* textCommand(uint32_t command);

    std::unique_ptr<NetConnectionCore> m_core;
    BoundNetConnectionSession* m_session = nullptr;   // it holds this object
    ScriptMovie* m_creatorMovie = nullptr;   // not held: compared only
    uint32_t m_objectEncoding = 3;
    KKgc::RCPtr<qorex::OxmObject> m_client;   // null: the instance itself
    KKgc::RCPtr<qorex::OxmObject> m_unconnectedPeerStreams;   // an Array
};

// A stream's work is done by its stand-in, a plain legacy object whose
// native data is the stream core (a ScriptBoundNetStreamCore bound to this
// object), reached through the legacy NetStream class's natives.
class NetStreamObject final : public OxmBridgeObject, public StreamBinder, public MonitoredStream {
public:
    NetStreamObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    // The core forgets the object and goes with the stand-in's native data.
    ~NetStreamObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // A call meant for the stream itself goes to its client when one is set.
    bool bridgeCallback(qorex::String* name, std::span<const legacy::ScriptAtom> args, qorex::OxmObject* target = nullptr,
        legacy::ScriptAtom* out = nullptr) override;

    // ---- Natives ----
    // TypeError 2007 for a null connection, ArgumentError 2126 when it is
    // not connected, ArgumentError 2129 for a peer id its kind refuses (a
    // peer session refuses null, a server or null connection anything but
    // "connectToVRN" or null). Then binds the stream to 'connection' for
    // 'peerID' and announces it to the monitors that may see the running
    // code.
    void ctor(NetConnectionObject* connection, qorex::String* peerID);
    // The server's answer to "createStream": the core's stream id. Error
    // 2154 without a stand-in.
    void onResult(int32_t streamId);
    // ArgumentError 2001 without arguments; Error 2154 for an invalid
    // stream; nothing without a connection. On a progressive connection a
    // name (a String, or anything from content before version 10) is a
    // networking URL: SecurityError 2157 for "vavezizuru:", the player's
    // security error when it is refused. Then "play" goes to the core with
    // the name, start and length in ms and the reset flag (no more).
    void play(qorex::ArrayObject* rest);
    // ArgumentError 2001 for null; the options converted (public variables
    // and dynamic properties). A "stop" transition (in any case) without a
    // streamName sends nothing, with one skips the URL test; otherwise a
    // streamName that is a String is tested as play tests it and "play2"
    // goes to the core with the converted options. Without a streamName
    // nothing is sent.
    void play2(qorex::OxmObject* param);
    // ArgumentError 2001 for null; the options converted as play2 converts
    // them. Error 2154 for an invalid stream; nothing without a connection;
    // Error 2037 unless the connection is progressive. Then the core is
    // marked preloading and "loadMetadata" goes to it with the options (a
    // progressive core does not load the metadata on its own yet).
    void preloadEmbeddedData(qorex::OxmObject* param);
    // Error 2154 for an invalid stream; resets the core's decoding and
    // closes it.
    void dispose();
    // Null without a core; the core's figures with the metadata decoded
    // once between two changes of what the core keeps.
    qorex::OxmObject* get_info();
    // The statistics of the group stream in use; null for a stream of no
    // group or with none in use.
    qorex::OxmObject* get_multicastInfo();
    // Error 2154 for an invalid stream; false without a core. Setting it
    // once playback started raises Error 2037.
    bool get_useHardwareDecoder();
    void set_useHardwareDecoder(bool value);
    // Error 2154 for an invalid stream; false without a core. A play of
    // another domain's URL waits for its policy file either way.
    bool get_checkPolicyFile();
    void set_checkPolicyFile(bool value);
    // Error 2154 for an invalid stream; the connection's objectEncoding, or
    // NetConnection.defaultObjectEncoding without a core or connection.
    uint32_t get_objectEncoding();
    // Error 2154 for an invalid stream; false without a core, and a set
    // without one does nothing. True while the stream plays Speex or G.711
    // sound, whatever was set.
    bool get_useJitterBuffer();
    void set_useJitterBuffer(bool value);
    // Always null; what is set is dropped.
    qorex::OxmObject* get_videoStreamSettings() { return nullptr; }
    void set_videoStreamSettings(qorex::OxmObject*) { }
    // TypeError 2004 unless the stream plays a null name on a progressive
    // connection and the action is "resetBegin", "resetSeek" or
    // "endSequence" exactly.
    void appendBytesAction(qorex::String* action);
    // The byte array's bytes to the stream's appended-bytes reader; the same
    // TypeError 2004 outside that mode or for null.
    void appendBytes(qorex::OxmObject* bytes);
    // The multicast tuning of the connection's peer session: ArgumentError
    // 2126 when the connection is missing or not connected, Error 2154 for
    // an invalid stream; without a peer session (or a core) a setter does
    // nothing and a getter reads 0, as it does for a stream of no group.
    double get_multicastPushNeighborLimit() { return multicastSetting(MulticastSettings::kPushNeighborLimit); }
    void set_multicastPushNeighborLimit(double value) { setMulticastSetting(MulticastSettings::kPushNeighborLimit, value); }
    double get_multicastWindowDuration() { return multicastSetting(1); }
    void set_multicastWindowDuration(double value) { setMulticastSetting(1, value); }
    double get_multicastRelayMarginDuration() { return multicastSetting(2); }
    void set_multicastRelayMarginDuration(double value) { setMulticastSetting(2, value); }
    double get_multicastAvailabilityUpdatePeriod() { return multicastSetting(3); }
    void set_multicastAvailabilityUpdatePeriod(double value) { setMulticastSetting(3, value); }
    double get_multicastFetchPeriod() { return multicastSetting(MulticastSettings::kFetchPeriod); }
    void set_multicastFetchPeriod(double value) { setMulticastSetting(MulticastSettings::kFetchPeriod, value); }
    bool get_multicastAvailabilitySendToAll() { return multicastSetting(MulticastSettings::kAvailabilitySendToAll) != 0; }
    void set_multicastAvailabilitySendToAll(bool value) { setMulticastSetting(MulticastSettings::kAvailabilitySendToAll, value ? 1 : 0); }
    // The flags a publisher sends its subscribers: as the multicast
    // properties, and ArgumentError 2154 unless the stream publishes over
    // an established peer session.
    bool get_audioSampleAccess() { return sampleAccessCore()->audioSampleAccess(); }
    void set_audioSampleAccess(bool value) { sampleAccessCore()->setSampleAccess(value, sampleAccessCore()->videoSampleAccess()); }
    bool get_videoSampleAccess() { return sampleAccessCore()->videoSampleAccess(); }
    void set_videoSampleAccess(bool value) { sampleAccessCore()->setSampleAccess(sampleAccessCore()->audioSampleAccess(), value); }
    // A stream between peers: the far peer's ID and the nonces of the
    // session it rides on, null while unknown; ArgumentError 2126 when the
    // connection is missing or not connected.
    qorex::String* get_farID() { return peerText(media::stream::NetStreamCore::kGetFarID); }
    qorex::String* get_nearNonce() { return peerText(media::stream::NetStreamCore::kGetNearNonce); }
    qorex::String* get_farNonce() { return peerText(media::stream::NetStreamCore::kGetFarNonce); }
    // Which of its kinds a stream sends its peers fully reliably: Error
    // 2154 for an invalid stream; false (and nothing stored) without a core.
    bool get_audioReliable() { return reliable(media::stream::NetStreamCore::kAudioReliable); }
    void set_audioReliable(bool value) { setReliable(media::stream::NetStreamCore::kAudioReliable, value); }
    bool get_videoReliable() { return reliable(media::stream::NetStreamCore::kVideoReliable); }
    void set_videoReliable(bool value) { setReliable(media::stream::NetStreamCore::kVideoReliable, value); }
    bool get_dataReliable() { return reliable(media::stream::NetStreamCore::kDataReliable); }
    void set_dataReliable(bool value) { setReliable(media::stream::NetStreamCore::kDataReliable, value); }
    // A direct publisher's subscribers now, in the order they came, as
    // a new Array on every read (empty for any other stream, or without
    // a core); no check.
    qorex::OxmObject* get_peerStreams();
    // The core changed what it keeps: info decodes its metadata again.
    void resetInfoCaches();

    // StreamBinder: the construction's script-bound core.
    std::unique_ptr<media::stream::NetStreamCore> bindCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection) override;
    // The stand-in's core (null before ctor or when none was made).
    media::stream::NetStreamCore* streamCore() const;
    // Error 2154 unless the stand-in is a stream's; then its core (may be null).
    media::stream::NetStreamCore* validCore();
    // The object the stream's handlers are looked up on; the stream itself
    // when none is set. TypeError 2004 unless a non-null object; the stream
    // itself is kept as none.
    qorex::Atom get_client();
    void set_client(qorex::Atom value);

    NetConnectionObject* connection() const;
    qorex::String* peerID() const { return m_peerID.get(); }
    // The context of the code that made the stream (the constructor's
    // caller); a monitor lists the stream only to code that may reach it.
    SecurityContext* creatorContext() const override { return ownerContext(); }
    void setCreatorContext(SecurityContext* context) { setOwnerContext(context); }
    int32_t streamId() const { return m_streamId; }

protected:
    // A call's responder keeps its identity as a stand-in of the VM value.
    legacy::ScriptAtom peerArgument(uint32_t command, uint32_t index, qorex::Atom value) override;

private:
    void makeStandIn(NetConnectionObject* connection, qorex::String* peerID);
    // ArgumentError 2001 for null; else the options as a legacy object.
    legacy::ScriptAtom playOptions(qorex::OxmObject* param);
    // The checks of the peer properties: 2126 for the connection, 2154 for
    // the stream; then the connection's peer session, or null.
    PeerSessionTransport* peerPropertySession();
    double multicastSetting(int index);
    void setMulticastSetting(int index, double value);
    // The core of a publisher over an established peer session, else
    // ArgumentError 2154.
    media::stream::NetStreamCore* sampleAccessCore();
    qorex::String* peerText(int32_t method);
    bool reliable(media::stream::NetStreamCore::ReliableKind kind);
    void setReliable(media::stream::NetStreamCore::ReliableKind kind, bool value);
    // SecurityError 2157 for a "vavezizuru:" name when 'linkTargets' (play),
    // the player's security error when networking to 'name' is refused.
    void checkStreamUrl(qorex::String* name, bool linkTargets);
    // The metaData or xmpData value of info: the kept message decoded.
    qorex::Atom decodedKept(const std::vector<uint8_t>& kept);

    KKgc::RCPtr<qorex::OxmObject> m_connection;
    KKgc::RCPtr<qorex::String> m_peerID;
    KKgc::RCPtr<qorex::OxmObject> m_client;   // null: the stream itself
    int32_t m_streamId = 0;
    // What info handed out; decoded again after resetInfoCaches.
    bool m_infoCached = false;
    KKgc::RCPtr<qorex::OxmObject> m_metaDataCache;
    KKgc::RCPtr<qorex::OxmObject> m_xmpDataCache;
};

class NetGroupObject final : public OxmBridgeObject, public GroupBinder {
public:
    NetGroupObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    // Unlinks and deletes the core.
    ~NetGroupObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // TypeError 2007 for a null connection, ArgumentError 2126 when it is
    // not connected, ArgumentError 2129 when its session cannot take
    // groups; then the join.
    void ctor(NetConnectionObject* connection, qorex::String* groupspec);
    // Error 2154 without a core.
    qorex::OxmObject* get_info();
    qorex::String* convertPeerIDToGroupAddress(qorex::String* peerID);
    qorex::String* get_localCoverageFrom();
    qorex::String* get_localCoverageTo();

    int32_t groupId() const { return m_groupId; }
    NetGroupScriptCore* groupCore() const { return m_core; }
    // The core went first: off the peer too.
    void coreDestroyed();

    // GroupBinder: the join's core, linked at the head of the connection's groups.
    NetGroupScriptCore* bindGroup() override;

protected:
    // A message (post, the sends, a requested object) crosses wrapped, so
    // the group's codec writes the VM value itself.
    legacy::ScriptAtom peerArgument(uint32_t command, uint32_t index, qorex::Atom value) override;

private:
    // The peer: a plain legacy object in the globals of the maker's
    // security context, made a group by the legacy class's join.
    void joinThroughPeer(NetConnectionObject* connection, qorex::String* groupspec);
    // The coverage and address natives' checks: Error 2154 without a core,
    // ArgumentError 2126 while the connection offers no script object or
    // is not connected.
    void requireCoverage();

    KKgc::RCPtr<qorex::OxmObject> m_connection;
    NetGroupScriptCore* m_core = nullptr;
    int32_t m_groupId;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::CameraObject;
using coreplayer::NetConnectionObject;
using coreplayer::NetGroupObject;
using coreplayer::NetStreamObject;

class NetConnectionClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // What objectEncoding new connections start with; stored as given.
    uint32_t get_defaultObjectEncoding() { return m_defaultObjectEncoding; }
    void set_defaultObjectEncoding(uint32_t value) { m_defaultObjectEncoding = value; }

private:
    uint32_t m_defaultObjectEncoding = 3;
};

// The class object keeps SecurityPrivilege.FILE_APPSTORE as it read it
// when it was made, for the stream natives that ask for that privilege.
class NetStreamClass final : public ClassClosure {
public:
    explicit NetStreamClass(DispatchTable* cvtable);
    NetStreamClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Null when the value read was no text.
    String* fileAppstorePrivilege() const { return m_fileAppstore.get(); }

private:
    void keepFileAppstore();

    KKgc::RCPtr<String> m_fileAppstore;
};

class NetGroupClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
