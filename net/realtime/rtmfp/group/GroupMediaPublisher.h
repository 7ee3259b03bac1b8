#pragma once
// The publishing end of a multicast stream: each message is cut into
// fragments of at most 1024 bytes, as even as the split allows (2500 bytes
// become 833, 833 and 834), numbered from 1; the first carries flag 0x20,
// every one but the last 0x10 with the count still to come. Heartbeats
// (empty fragments, 0x20 or with the heartbeat kind 0x22) keep a quiet
// stream alive; the end of the stream is an empty 0x21 fragment.

#include "net/realtime/rtmfp/group/MulticastSwarm.h"

#include <vector>

class GroupMediaPublisher : public MulticastSwarm {
public:
    static constexpr size_t kFragmentBytes = 1024;

    explicit GroupMediaPublisher(GroupCore* group);
    ~GroupMediaPublisher() override;

    // The fragment sizes of an n-byte message.
    static std::vector<size_t> splitSizes(size_t n);

    // Only once; false after.
    bool setSwarmId(const GroupBytes& id);
    void addAuthorization(const GroupBytes& bytes);
    // The name announced with the stream.
    void setStreamName(const GroupBytes& name);
    // 1 when queued; 0 when finished, or with a length but no bytes.
    int publish(const uint8_t* bytes, size_t length);
    void setHeartbeat(uint32_t period, bool kind);
    // The end of the stream: the heartbeat stops and the end fragment goes.
    void finish();
    bool finished() const { return !m_open; }
    uint64_t nextSequence() const { return m_next; }

    void availabilityReceived(SwarmLink* from, const RtmfpRangeSet& indexes) override;
    void close() override;

protected:
    void writeHeader(GroupBytes& out) const override;

private:
    static void heartbeatFired(RtmfpTimer* timer, int32_t now, RtmfpObject* publisher);
    void startHeartbeat(int32_t delay);

    uint64_t m_next = 1;
    uint32_t m_heartbeatPeriod = 0;
    bool m_heartbeatKind = false;
    int32_t m_lastSent = 0;
    bool m_anySent = false;
    bool m_open = true;
    bool m_idSet = false;
    bool m_hasAuthorization = false;
    GroupBytes m_authorization;
    RtmfpTimer* m_heartbeat = nullptr;
};
