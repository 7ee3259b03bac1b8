#pragma once
// One member's attachment to a joined group (a NetGroup, or a net stream
// bound to a group): the group's events reach its listener only while it
// is open, the first neighbour event after the start replay only; and the
// group operations the member may use by the rights it joined with.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GroupCore;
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

    // Multicast stream parameters (net streams in the group).
    uint32_t multicastPushNeighborLimit = 4;
    uint32_t multicastWindowDuration = 8000;
    uint32_t multicastRelayMarginDuration = 2000;
    uint32_t multicastAvailabilityUpdatePeriod = 100;
    uint32_t multicastFetchPeriod = 2500;
    bool multicastAvailabilitySendToAll = false;

private:
    static void startFired(RtmfpTimer* timer, int32_t now, RtmfpObject* handle);
    bool replicating() const { return isOpen() && (m_flags & kObjectReplication); }

    RtmfpGroup* m_group;
    void* m_cookie;
    RtmfpGroupListener* m_listener;
    RtmfpTimer* m_startTimer = nullptr;
    uint8_t m_flags;
};
