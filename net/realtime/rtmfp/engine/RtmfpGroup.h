#pragma once
// A group joined over one connection: every handle that names the same
// group (equal group names) shares it. It owns the overlay's group core,
// keeps the neighbours for the handles' start replay and the local
// coverage texts, fans the core's events out to the open handles, and
// closes when its last handle goes or its engine is torn down.

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/engine/GroupDatagram.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "net/realtime/rtmfp/engine/MulticastAddressSpec.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GroupCore;
class RtmfpEngine;
class RtmfpGroupFlowEvents;
class RtmfpGroupHandle;
class RtmfpGroupListener;
class RtmfpGroupStreams;
class RtmfpRecvFlow;
class RtmfpSendFlow;
class RtmfpSocketAddress;
class RtmfpTimer;
namespace rtmfpgroup {
struct WireAddress;
}

class RtmfpGroup : public RtmfpObject {
public:
    enum Flags : uint8_t {
        kClosed = 0x01,
        kRouting = 0x02,
        kMulticast = 0x04,
        kObjectReplication = 0x08,
        kPosting = 0x10,
        kIPMulticastMemberUpdates = 0x20,
    };
    // Bootstrap and application peers: link (0), link and keep as asked
    // for (1), only record (2).
    enum MemberMode : int { kLink = 0, kAskedFor = 1, kRecordOnly = 2 };

    // The group before its core: the core is opened with the group as its
    // context, then attached.
    RtmfpGroup(RtmfpEngine* engine, const GroupBytes& name, const GroupSpecifier& specifier);
    // Takes the caller's reference.
    void attachCore(GroupCore* core);
    ~RtmfpGroup() override;

    const GroupBytes& name() const { return m_name; }
    GroupCore* core() const { return m_core; }
    RtmfpEngine* engine() const { return m_engine; }
    uint8_t flags() const { return m_flags; }
    bool closed() const { return m_flags & kClosed; }
    int version() const { return m_version; }
    const std::string& identityText() const { return m_identityText; }
    // The group's keys, set once when it is opened: the MAC keyed with the
    // identity characters, the two AES-128 schedules (encryption and
    // decryption) of the first 16 bytes of the identity digest. Null before;
    // released with the group (the schedules wipe themselves).
    bool setKeys(const GroupSpecifier& specifier);
    RtmfpHmacSha256* mac() const { return m_mac; }
    RtmfpAes* cipherEncrypt() const { return m_cipherEncrypt; }
    RtmfpAes* cipherDecrypt() const { return m_cipherDecrypt; }
    // The group's rights: its specifier without a member's passwords.
    const GroupSpecifier& rights() const { return m_rights; }

    bool addHandle(RtmfpGroupHandle* handle);
    void removeHandle(RtmfpGroupHandle* handle);
    const std::vector<RtmfpGroupHandle*>& handles() const { return m_handles; }
    void close();

    // New addresses join the group's set, each with its index in the
    // engine's table (first) and its socket's handle (second; -1 without
    // one), and start a burst of announcements when member updates are on.
    void addMulticastAddresses(const std::vector<MulticastAddressSpec>& addresses);
    const std::set<MulticastAddressSpec>& multicastAddresses() const { return m_multicastAddresses; }
    void closeMulticastAddress(const MulticastAddressSpec& spec);
    // A datagram from one of the group's multicast sockets.
    void onDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source);
    // The announcement timer's work: one announcement out, the next due.
    void sendAnnouncement();
    static constexpr uint32_t kLanConnectLimit = 10;
    // Streams offered in datagrams are taken while fewer are tracked.
    static constexpr size_t kOfferedStreamLimit = 16;
    struct MulticastCounters {
        uint64_t received = 0;
        uint64_t badSize = 0;
        uint64_t badTag = 0;
        uint64_t opened = 0;
        uint64_t own = 0;
        uint64_t announcementsHeard = 0;
        uint64_t offersLinked = 0;
        uint64_t offersRecorded = 0;
        uint64_t postponements = 0;
        uint64_t solicitsAnswered = 0;
        uint64_t memberHints = 0;
        // Stream offers asked of the core; fragments handed to a known
        // stream, and those dropped for want of one (no stream id, or an
        // id the core does not know).
        uint64_t streamOffers = 0;
        uint64_t fragmentsTaken = 0;
        uint64_t fragmentsDropped = 0;
        uint64_t sent = 0;
        uint64_t sendFailures = 0;
    };
    const MulticastCounters& multicastCounters() const { return m_multicastCounters; }
    int32_t soliciting() const { return m_soliciting; }
    int32_t unpostponed() const { return m_unpostponed; }
    uint32_t lanConnects() const { return m_lanConnects; }
    // When the next announcement is due; false with none scheduled.
    bool nextAnnouncement(int32_t& at) const;
    // The server channel (serverChannelEnabled): false without a server
    // session, when open already or when the flow could not be made (the
    // group goes on without one).
    static constexpr uint32_t kServerChannelKind = 2;
    bool openServerChannel(const uint8_t address[32]);
    RtmfpSendFlow* serverChannel() const { return m_serverChannel; }
    // The server's own flow back on the channel (the first it opens; held).
    RtmfpRecvFlow* serverReturnFlow() const { return m_serverReturnFlow; }
    bool keepServerReturnFlow(RtmfpRecvFlow* flow);
    void serverReturnFlowEnded(RtmfpRecvFlow* flow);
    // The events of the flows the server opens back on the channel.
    RtmfpGroupFlowEvents& flowEvents() const { return *m_flowEvents; }
    // 0x01 and the address as an option of type 0x15.
    static bool channelMessage(const uint8_t address[32], GroupBytes& out);
    // A peer by its fingerprint, reached through the server; false without
    // a server or when the core refuses it.
    bool addMemberByPeerId(const GroupBytes& fingerprint, int mode);

    // Neighbours by address text, each with its peer ID.
    const std::map<std::string, std::string>& neighbours() const { return m_neighbours; }
    const std::string& coverageFrom() const { return m_coverageFrom; }
    const std::string& coverageTo() const { return m_coverageTo; }
    void updateCoverageTexts();

    // The core's events (the engine's dispatcher calls them).
    void neighborConnected(const std::string& address, const std::string& peerId);
    void neighborDisconnected(const std::string& address, const std::string& peerId);
    void localCoverageChanged();
    void messageArrived(const std::string& address, bool fromLocal, const uint8_t* bytes, size_t length);
    bool postingArrived(const uint8_t* bytes, size_t length);
    void fetchSending(uint64_t index);
    void fetchFailed(uint64_t index);
    // False when no open handle heard of it (the request is refused).
    bool objectRequested(uint64_t index, uint32_t requestId);
    void objectReceived(uint64_t index, const uint8_t* bytes, size_t length);
    // The multicast streams other members publish, and the handles that
    // wait for them.
    RtmfpGroupStreams& streams() const { return *m_streams; }
    // A name's first stream (true) or its last one gone, to every open handle.
    void streamNameNotice(const GroupBytes& name, bool published);
    // Stream descriptions the group keeps: queued in order and taken on a
    // timer of no delay, each made a stream of the core's that never ends
    // for want of traffic (one that does not read is skipped).
    void keepStreams(const std::set<GroupBytes>& descriptions);
    void applyKeptStreams();
    size_t keptStreamsWaiting() const { return m_keptStreams.size(); }

private:
    static void announceFired(RtmfpTimer* timer, int32_t now, RtmfpObject* group);
    static void keptStreamsFired(RtmfpTimer* timer, int32_t now, RtmfpObject* group);
    void scheduleAnnouncement(int32_t delay);
    void closeMulticastAddresses();
    // A datagram's stream options: the streams on offer, then the
    // fragments of the stream it names.
    void takeStreamOffers(const GroupDatagramOptions& options);
    void takeStreamFragments(const GroupDatagramOptions& options);
    // A member by fingerprint at one address: linked (modes 0 and 1) or
    // only recorded (2).
    bool offerMember(const GroupBytes& fingerprint, const rtmfpgroup::WireAddress& address, int mode);
    // The open handles, each held for the walk; a handle closed on the
    // way hears nothing more.
    void holdOpenHandles(RtmfpReleasePool& held) const;
    static RtmfpGroupHandle* handleAt(const RtmfpReleasePool& held, int32_t at);
    template <typename Call>
    void forEachOpenHandle(Call call)
    {
        if (closed())
            return;
        RtmfpReleasePool held;
        holdOpenHandles(held);
        for (int32_t at = held.next(0); at > 0; at = held.next(at)) {
            RtmfpGroupHandle* handle = handleAt(held, at);
            if (handleOpen(handle))
                call(handle, *handleListener(handle));
        }
    }
    static bool handleOpen(const RtmfpGroupHandle* handle);
    void closeServerChannel();
    static RtmfpGroupListener* handleListener(const RtmfpGroupHandle* handle);

    GroupBytes m_name;
    GroupCore* m_core = nullptr;
    RtmfpSendFlow* m_serverChannel = nullptr;
    RtmfpRecvFlow* m_serverReturnFlow = nullptr;
    std::unique_ptr<RtmfpGroupFlowEvents> m_flowEvents;
    RtmfpEngine* m_engine;
    int m_version;
    std::string m_identityText;
    RtmfpHmacSha256* m_mac = nullptr;
    RtmfpAes* m_cipherEncrypt = nullptr;
    RtmfpAes* m_cipherDecrypt = nullptr;
    GroupSpecifier m_rights;
    // Each held, in the order they came.
    std::vector<RtmfpGroupHandle*> m_handles;
    std::map<std::string, std::string> m_neighbours;
    std::set<MulticastAddressSpec> m_multicastAddresses;
    GroupDatagramCipher m_datagrams;
    RtmfpTimer* m_announceTimer = nullptr;
    int32_t m_soliciting = 0;
    int32_t m_unpostponed = 0;
    uint32_t m_lanConnects = 0;
    MulticastCounters m_multicastCounters;
    std::unique_ptr<RtmfpGroupStreams> m_streams;
    std::vector<GroupBytes> m_keptStreams;
    RtmfpTimer* m_keptTimer = nullptr;
    std::string m_coverageFrom;
    std::string m_coverageTo;
    uint8_t m_flags;
};
