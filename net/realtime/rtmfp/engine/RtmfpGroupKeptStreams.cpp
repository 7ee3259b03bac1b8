// The streams a group's specifier asks it to keep: after the join, each
// description is taken from the queue in order and handed to the core,
// and the stream it gives (known already or new) is told never to end for
// lack of traffic.

#include "net/realtime/rtmfp/engine/RtmfpGroup.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

void RtmfpGroup::keepStreams(const std::set<GroupBytes>& descriptions)
{
    if (closed() || descriptions.empty())
        return;
    m_keptStreams.insert(m_keptStreams.end(), descriptions.begin(), descriptions.end());
    if (!m_keptTimer)
        m_keptTimer = rtmfpScheduled(m_engine->instance()->timers(), new RtmfpTimer(keptStreamsFired, this, false), 0, 0);
}

void RtmfpGroup::keptStreamsFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* group = static_cast<RtmfpGroup*>(object);
    rtmfpStopTimer(group->m_keptTimer);
    group->applyKeptStreams();
}

void RtmfpGroup::applyKeptStreams()
{
    retain();
    while (!m_keptStreams.empty()) {
        const GroupBytes description = m_keptStreams.front();
        m_keptStreams.erase(m_keptStreams.begin());
        if (closed() || !m_core)
            continue;
        if (MulticastSwarm* stream = m_core->streamFor(description.data(), description.size()))
            stream->setIdleTimeout(0);
    }
    release();
}
