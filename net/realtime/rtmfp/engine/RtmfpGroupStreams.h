#pragma once
// The multicast streams a joined group tracks for its handles: the
// streams other members publish (never this member's own), by name, each
// with the set of handles it delivers to and its IP multicast statistics;
// the handles waiting for a stream of the name they play. A name's first
// stream is told to every handle (onStreamPublishNotify), its last one's
// going too (onStreamUnpublishNotify).

#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMeters.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class MulticastSwarm;
class RtmfpGroup;
class RtmfpGroupHandle;
class RtmfpRecvFlow;
class StreamRelayReplies;
class StreamServerBinding;

// What a stream received over IP multicast: a 5 s receive-rate meter
// started when the stream was first tracked, fragments and bytes.
struct StreamIpMulticastStats {
    explicit StreamIpMulticastStats(int32_t now) : rate(now) {}
    void add(uint64_t bytes, int32_t now)
    {
        rate.add(bytes, now);
        ++fragments;
        this->bytes += bytes;
    }
    RtmfpWindowRateMeter rate;
    uint64_t fragments = 0;
    uint64_t bytes = 0;
};

class RtmfpGroupStreams {
public:
    explicit RtmfpGroupStreams(RtmfpGroup* group) : m_group(group) {}
    ~RtmfpGroupStreams();
    RtmfpGroupStreams(const RtmfpGroupStreams&) = delete;
    RtmfpGroupStreams& operator=(const RtmfpGroupStreams&) = delete;

    // The core's events. A stream refused here (no multicast, no name) is
    // not kept.
    bool streamPublished(MulticastSwarm* stream);
    void streamMessage(MulticastSwarm* stream, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count);
    void streamGone(MulticastSwarm* stream);
    // The stream's delivery passed over fragments (GroupDelegate's
    // swarmFragmentsPassedOver): the two counts go to each open handle of
    // its set that is attached to it (onStreamStatus).
    void streamStatus(MulticastSwarm* stream, int lost, int delivered);

    size_t streamCount() const { return m_streams.size(); }
    bool tracked(const MulticastSwarm* stream) const;
    // The handles a stream delivers to (null when untracked).
    const std::set<RtmfpGroupHandle*>* handleSet(const MulticastSwarm* stream) const;
    StreamIpMulticastStats* ipMulticastStats(const MulticastSwarm* stream) const;
    const std::vector<RtmfpGroupHandle*>& waitingHandles() const { return m_waiting; }
    size_t namesKnown() const { return m_byName.size(); }
    // The names of the tracked streams, in byte order.
    std::vector<GroupBytes> names() const;

    // The server relays a stream the group's core knows (a tracked one,
    // or this member's own, which has no IP multicast statistics): null
    // when relayed already or the group is closed. The stream then asks
    // the server for what it misses 2 s before a fragment's deadline.
    StreamServerBinding* bind(MulticastSwarm* stream, StreamRelayReplies* replies);
    // The same through the server's relay flow (accepted, in order): its
    // messages then go as they complete, the binding is its owner, and
    // what goes back to the server goes on a reply flow returning on it.
    StreamServerBinding* bindRelay(MulticastSwarm* stream, RtmfpRecvFlow* relay);
    StreamServerBinding* binding(const MulticastSwarm* stream) const;
    // The relay went: closed, with a last report.
    void unbind(const MulticastSwarm* stream);
    // Only while it is the stream's binding.
    void unbind(const StreamServerBinding* binding);
    // The stream misses a fragment: asked of the server; false unrelayed.
    bool streamControlValue(const MulticastSwarm* stream, uint64_t index);

    void addWaiting(RtmfpGroupHandle* handle);
    void removeWaiting(RtmfpGroupHandle* handle);
    void removeFromHandleSet(RtmfpGroupHandle* handle, const MulticastSwarm* stream);
    // The group closed: every stream let go, no notices.
    void clear();

private:
    struct Tracked {
        std::set<RtmfpGroupHandle*> handles;
        std::unique_ptr<StreamIpMulticastStats> stats;
    };
    Tracked* find(const MulticastSwarm* stream) const;
    // Null when relayed already or closed; takes 'binding'.
    StreamServerBinding* attach(MulticastSwarm* stream, StreamServerBinding* binding);

    RtmfpGroup* m_group;
    // Each stream held.
    std::map<MulticastSwarm*, Tracked> m_streams;
    std::map<GroupBytes, std::set<MulticastSwarm*>> m_byName;
    // By stream; each held (and holding its stream).
    std::map<const MulticastSwarm*, StreamServerBinding*> m_bindings;
    // Handles are held by the group; a closing handle leaves these.
    std::vector<RtmfpGroupHandle*> m_waiting;
};
