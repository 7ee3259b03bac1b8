#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/SwarmLink.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include <algorithm>

using namespace rtmfpgroup;

GroupMediaPublisher::GroupMediaPublisher(GroupCore* group) : MulticastSwarm(group, true) { m_settings.pushLimit = 4; }

GroupMediaPublisher::~GroupMediaPublisher() { rtmfpStopTimer(m_heartbeat); }

std::vector<size_t> GroupMediaPublisher::splitSizes(size_t n)
{
    const size_t k = std::max<size_t>(1, (n + kFragmentBytes - 1) / kFragmentBytes);
    const size_t q = n / k;
    const size_t r = n % k;
    std::vector<size_t> sizes;
    size_t left = n;
    size_t sum = 0;
    while (left > kFragmentBytes) {
        size_t take = q;
        sum += r;
        if (sum > k) {
            ++take;
            sum -= k;
        }
        sizes.push_back(take);
        left -= take;
    }
    sizes.push_back(left);
    return sizes;
}

bool GroupMediaPublisher::setSwarmId(const GroupBytes& id)
{
    if (m_idSet)
        return false;
    m_idSet = true;
    MulticastSwarm::setSwarmId(id);
    m_announcementBuilt = false;
    return true;
}

void GroupMediaPublisher::addAuthorization(const GroupBytes& bytes)
{
    m_hasAuthorization = true;
    m_authorization = bytes;
    m_announcementBuilt = false;
}

void GroupMediaPublisher::setStreamName(const GroupBytes& name)
{
    m_streamName = name;
    m_announcementBuilt = false;
}

void GroupMediaPublisher::writeHeader(GroupBytes& out) const
{
    out.push_back(kSwarmAnnouncement);
    if (m_hasAuthorization)
        appendOption(0, m_authorization.data(), m_authorization.size(), out);
}

int GroupMediaPublisher::publish(const uint8_t* bytes, size_t length)
{
    if (!m_open || closed() || (length && !bytes))
        return 0;
    const std::vector<size_t> sizes = splitSizes(length);
    size_t at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        uint8_t flags = i == 0 ? kFragmentFirst : 0;
        if (i + 1 < sizes.size())
            flags |= kFragmentMore;
        if (!fragmentArrived(nullptr, flags, m_next, uint32_t(sizes.size() - 1 - i), length ? bytes + at : nullptr, sizes[i]))
            return 0;
        ++m_next;
        at += sizes[i];
    }
    m_lastSent = now();
    m_anySent = true;
    if (m_heartbeatPeriod)
        startHeartbeat(int32_t(m_heartbeatPeriod));
    return 1;
}

void GroupMediaPublisher::startHeartbeat(int32_t delay)
{
    if (!m_heartbeat && m_open)
        m_heartbeat = rtmfpScheduled(group()->instance()->timers(), new RtmfpTimer(heartbeatFired, this, false), std::max(delay, 0), 0);
}

void GroupMediaPublisher::setHeartbeat(uint32_t period, bool kind)
{
    m_heartbeatPeriod = period;
    m_heartbeatKind = kind;
    if (!period)
        rtmfpStopTimer(m_heartbeat);
    else if (m_heartbeat)
        m_heartbeat->setFireTime(now());
    else if (m_anySent)
        startHeartbeat(int32_t(period));
}

void GroupMediaPublisher::heartbeatFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<GroupMediaPublisher*>(object);
    rtmfpStopTimer(self->m_heartbeat);
    if (!self->m_open || !self->m_heartbeatPeriod)
        return;
    self->retain();
    const int32_t quiet = int32_t(uint32_t(self->now()) - uint32_t(self->m_lastSent));
    if (quiet < int32_t(self->m_heartbeatPeriod))
        self->startHeartbeat(int32_t(self->m_heartbeatPeriod) - quiet);
    else {
        const uint8_t flags = uint8_t(kFragmentFirst | (self->m_heartbeatKind ? kFragmentHeartbeatKind : 0));
        if (self->fragmentArrived(nullptr, flags, self->m_next, 0, nullptr, 0))
            ++self->m_next;
        self->m_lastSent = self->now();
        self->startHeartbeat(int32_t(self->m_heartbeatPeriod));
    }
    self->release();
}

void GroupMediaPublisher::finish()
{
    rtmfpStopTimer(m_heartbeat);
    if (!m_open || closed())
        return;
    if (fragmentArrived(nullptr, uint8_t(kFragmentFirst | kFragmentEnd), m_next, 0, nullptr, 0))
        ++m_next;
    m_open = false;
}

void GroupMediaPublisher::availabilityReceived(SwarmLink* from, const RtmfpRangeSet& indexes)
{
    if (!indexes.isEmpty() && indexes.highest() >= m_next)
        from->clearPushWanted();
    else
        MulticastSwarm::availabilityReceived(from, indexes);
}

void GroupMediaPublisher::close()
{
    rtmfpStopTimer(m_heartbeat);
    m_open = false;
    MulticastSwarm::close();
}
