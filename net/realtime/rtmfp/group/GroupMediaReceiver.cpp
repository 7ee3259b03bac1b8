#include "net/realtime/rtmfp/group/GroupMediaReceiver.h"

#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <algorithm>
#include <cstdint>

using namespace rtmfpgroup;

GroupMediaReceiver::GroupMediaReceiver(GroupCore* group) : MulticastSwarm(group, false) {}

bool GroupMediaReceiver::readMetadata(const uint8_t* bytes, size_t length)
{
    StreamMetadata metadata;
    if (!readStreamMetadata(bytes, length, &metadata) || !metadata.hasSwarmId)
        return false;
    m_metadata.assign(bytes, bytes + length);
    setSwarmId(metadata.swarmId);
    m_streamName = metadata.name;
    if (metadata.push)
        setPushNeighborLimit(4);
    if (metadata.sendToAll)
        setAvailabilitySendToAll(true);
    if (metadata.hasWindow)
        setWindowDuration(metadata.window);
    if (metadata.hasIdle)
        setIdleTimeout(metadata.idle);
    if (metadata.hasAvailabilityPeriod)
        setAvailabilityUpdatePeriod(metadata.availabilityPeriod);
    if (metadata.hasFetchPeriod)
        setFetchPeriod(metadata.fetchPeriod);
    // Passed on as it came.
    m_announcement = m_metadata;
    m_announcementBuilt = true;
    return true;
}

void GroupMediaReceiver::writeHeader(GroupBytes& out) const { out.push_back(kSwarmAnnouncement); }

bool GroupMediaReceiver::start(int deliveryMode)
{
    if (m_started || closed())
        return false;
    m_started = true;
    m_mode = deliveryMode;
    fragmentStored(nullptr);
    return true;
}

void GroupMediaReceiver::availabilityReceived(SwarmLink* from, const RtmfpRangeSet& indexes)
{
    if (!m_positionChosen && !indexes.isEmpty()) {
        const uint64_t highest = indexes.highest();
        choosePosition(highest > 1 ? highest - 1 : nextToDeliver());
    }
    MulticastSwarm::availabilityReceived(from, indexes);
}

uint64_t GroupMediaReceiver::tryMessage(uint64_t index, bool deliver)
{
    SwarmFragment* f = fragment(index);
    if (!f || !f->hasData)
        return 0;
    uint64_t first = index;
    while (!(f->flags & kFragmentFirst)) {
        if (first == 0 || !(f = fragment(first - 1)) || !f->hasData)
            return 0;
        --first;
    }
    SwarmFragment* head = f;
    uint64_t last = first;
    bool endsStream = false;
    size_t bytes = 0;
    for (;;) {
        endsStream = endsStream || (f->flags & kFragmentEnd);
        bytes += f->data.size();
        if (!(f->flags & kFragmentMore) || f->following == 0)
            break;
        if (!(f = fragment(last + 1)) || !f->hasData || (f->flags & kFragmentFirst))
            return 0;
        ++last;
    }
    const uint64_t count = last - first + 1;
    if (!deliver || head->delivered)
        return count;
    head->delivered = true;
    GroupBytes message;
    message.reserve(bytes);
    // Up to 'last' itself, which may be the last index there is.
    for (uint64_t i = first;; ++i) {
        const GroupBytes& data = fragment(i)->data;
        message.insert(message.end(), data.begin(), data.end());
        if (i == last)
            break;
    }
    m_delivered += count;
    if (!m_deliveredFirst)
        m_deliveredFirst = first;
    m_deliveredLast = last;
    retain();
    if (!(head->flags & kFragmentHeartbeatKind) && !(endsStream && message.empty()))
        group()->delegate()->swarmMessageDelivered(this, streamContext(), message.data(), message.size(), first, uint32_t(count));
    if (endsStream && !closed())
        end(kEndOfStream);
    release();
    return count;
}

void GroupMediaReceiver::fragmentStored(SwarmFragment* fragment)
{
    if (!m_started || m_ended || closed())
        return;
    retain();
    if (!m_positionChosen && !fragments().empty()) {
        for (auto& entry : fragments())
            if (entry.second->hasData) {
                choosePosition(std::max(entry.first, nextToDeliver()));
                break;
            }
    }
    if (m_mode == 1 && fragment)
        tryMessage(fragment->index, true);
    // The head moves on by whole messages, and stops at the last index
    // there is (moving on from it would start again from 0).
    auto moveOn = [this](uint64_t n) {
        const uint64_t at = nextToDeliver();
        if (n == 0 || at > UINT64_MAX - n)
            return false;
        setNextToDeliver(at + n);
        return true;
    };
    bool moved = true;
    while (moved && !m_ended && !closed()) {
        moved = false;
        SwarmFragment* head = this->fragment(nextToDeliver());
        if (!head || !head->hasData)
            break;
        if (head->flags & kFragmentFirst)
            moved = moveOn(tryMessage(nextToDeliver(), m_mode == 0));
        else
            moved = moveOn(uint64_t(head->following) + 1);
    }
    reportPassedOver();
    release();
}

void GroupMediaReceiver::choosePosition(uint64_t index)
{
    m_positionChosen = true;
    setNextToDeliver(index);
    m_origin = index;
}

uint64_t GroupMediaReceiver::passedOverCount() const
{
    // In order from the head, every index from the origin up to the next
    // to deliver was either in a delivered message or passed over.
    const uint64_t passed = nextToDeliver() > m_origin ? nextToDeliver() - m_origin : 0;
    return passed > m_delivered ? passed - m_delivered : 0;
}

void GroupMediaReceiver::reportPassedOver()
{
    // Told as the count the delegate sees grows: past INT32_MAX it no
    // longer does.
    const uint64_t lost = std::min<uint64_t>(passedOverCount(), INT32_MAX);
    if (lost <= m_passedOverTold || m_ended || closed())
        return;
    m_passedOverTold = lost;
    group()->delegate()->swarmFragmentsPassedOver(this, streamContext(), int(lost), int(std::min<uint64_t>(m_delivered, INT32_MAX)));
}

void GroupMediaReceiver::end(int reason)
{
    if (reason == kEndOfStream) {
        m_ended = true;
        group()->delegate()->swarmStreamEnded(this, streamContext(), reason);
        return;
    }
    retain();
    group()->delegate()->swarmStreamEnded(this, streamContext(), reason);
    close();
    release();
}

void GroupMediaReceiver::wentIdle() { end(kTimedOut); }
