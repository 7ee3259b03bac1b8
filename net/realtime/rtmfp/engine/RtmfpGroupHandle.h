#pragma once
// One member's attachment to a joined group (a NetGroup, or a net stream
// bound to a group): the group's events reach its listener only while it
// is open, the first neighbour or stream event after the start replay
// only; and the group operations the member may use by the rights it
// joined with.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GroupCore;
class GroupMediaPublisher;
class MulticastSwarm;
struct NetStreamMulticastInfo;
class RtmfpEngine;
class RtmfpGroup;
class RtmfpGroupListener;
class RtmfpTimer;

class RtmfpGroupHandle : public RtmfpObject {
public:
    enum Flags : uint8_t {
        kOpen = 0x01,
        kStarted = 0x02,
        kAttachToReport = 0x04,
        kMayPublish = 0x08,
        kMayPost = 0x10,
        kRouting = 0x20,
        kObjectReplication = 0x40,
    };
    // The result of a routing operation that was refused.
    static constexpr int kRefused = -2;
    enum Direction : int { kNextIncreasing = 0, kNextDecreasing = 1, kAllNeighbors = 2 };

    RtmfpGroupHandle(RtmfpGroup* group, void* cookie, RtmfpGroupListener* listener, bool mayPublish, bool mayPost, bool routing,
                     bool objectReplication);
    ~RtmfpGroupHandle() override;

    bool isOpen() const { return m_flags & kOpen; }
    bool started() const { return m_flags & kStarted; }
    uint8_t flags() const { return m_flags; }
    void close();
    // Once: every neighbour of the group to the listener (and the streams,
    // when the group has them).
    void start();
    bool scheduleStart();

    // The core's answer, or false without the right to post.
    bool post(const uint8_t* bytes, size_t length);
    // Null range texts: the whole ring; one without the other is refused.
    int sendToNearest(const uint8_t* bytes, size_t length, const char* address, const char* rangeFrom, const char* rangeTo);
    int sendToNeighbor(const uint8_t* bytes, size_t length, int direction);
    // A peer asked for by its ID: linked and, with 'asked', kept as a
    // neighbour the application wants; false for bad hex or no server.
    bool addNeighbor(const std::string& peerId, bool asked);
    // Recorded as a member only.
    bool addMemberHint(const std::string& peerId);
    std::string localCoverageFrom() const;
    std::string localCoverageTo() const;
    bool updateHaveObjects(uint64_t first, uint64_t last, bool add);
    bool updateWantObjects(uint64_t first, uint64_t last, bool add);
    bool writeRequestedObject(uint32_t requestId, const uint8_t* bytes, size_t length);
    bool denyRequestedObject(uint32_t requestId);

    RtmfpGroup* group() const { return m_group; }
    GroupCore* core() const;
    RtmfpEngine* engine() const;
    void* cookie() const { return m_cookie; }
    RtmfpGroupListener* listener() const { return m_listener; }

    // Multicast stream parameters (net streams in the group); set them
    // through the setters below, which apply them to the stream in use.
    uint32_t multicastPushNeighborLimit = 4;
    uint32_t multicastWindowDuration = 8000;
    uint32_t multicastRelayMarginDuration = 2000;
    uint32_t multicastAvailabilityUpdatePeriod = 100;
    uint32_t multicastFetchPeriod = 2500;
    bool multicastAvailabilitySendToAll = false;

    // Multicast streams (RtmfpGroupHandleStreams.cpp). A handle publishes
    // one stream by name, or plays a name: it waits for a stream of that
    // name, attaches to one when its messages come and is told
    // onStreamAttached before the first of them; after the window + 5 s
    // without a message it waits again, so that another stream of the
    // name can take it.
    static constexpr int32_t kStreamQuietMargin = 5000;
    static constexpr uint32_t kPublishedIdleTimeout = 300000;
    static constexpr uint32_t kPublishedKeepalive = 60000;
    bool publish(const std::string& name);
    // Null stops playing; true when the handle now waits for the name.
    bool play(const char* name);
    void unpublish();
    bool sendStreamData(const uint8_t* bytes, size_t length);
    void setMulticastPushNeighborLimit(uint32_t n);
    void setMulticastWindowDuration(uint32_t ms);
    void setMulticastRelayMarginDuration(uint32_t ms);
    void setMulticastAvailabilityUpdatePeriod(uint32_t ms);
    void setMulticastFetchPeriod(uint32_t ms);
    void setMulticastAvailabilitySendToAll(bool on);
    // False when no stream is in use.
    bool multicastInfo(NetStreamMulticastInfo& out) const;
    // The published stream, else the attached one.
    MulticastSwarm* streamInUse() const;
    GroupMediaPublisher* publishedStream() const { return m_publishedStream; }
    MulticastSwarm* attachedStream() const { return m_attachedStream; }
    bool wantsStream() const { return m_wantsStream; }
    // The publish password the member joined with, shown with each stream
    // it publishes (receivers check it against the group's digest).
    void setPublishAuthorization(const GroupBytes& password)
    {
        m_publishAuthorization = password;
        m_hasPublishAuthorization = true;
    }
    const GroupBytes& wantedStreamName() const { return m_wantedName; }

private:
    friend class RtmfpGroupStreams;
    // A stream of the wanted name: attached (true) or not.
    bool attach(MulticastSwarm* stream);
    void detachStream();
    void deliverStream(MulticastSwarm* stream, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count);
    void reportStreamStatus(MulticastSwarm* stream, int lost, int delivered);
    void armStreamTimer();
    void applyParameters(MulticastSwarm* stream) const;
    static void streamTimerFired(RtmfpTimer* timer, int32_t now, RtmfpObject* handle);
    GroupMediaPublisher* m_publishedStream = nullptr;
    MulticastSwarm* m_attachedStream = nullptr;
    bool m_wantsStream = false;
    GroupBytes m_wantedName;
    RtmfpTimer* m_streamTimer = nullptr;
    GroupBytes m_publishAuthorization;
    bool m_hasPublishAuthorization = false;

    static void startFired(RtmfpTimer* timer, int32_t now, RtmfpObject* handle);
    bool replicating() const { return isOpen() && (m_flags & kObjectReplication); }

    RtmfpGroup* m_group;
    void* m_cookie;
    RtmfpGroupListener* m_listener;
    RtmfpTimer* m_startTimer = nullptr;
    uint8_t m_flags;
};
