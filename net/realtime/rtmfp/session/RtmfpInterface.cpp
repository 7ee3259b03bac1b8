/*
 * Shares one datagram socket among the sessions that want to send. enqueue() files a session under
 * a priority and asks the host for a writable call; runSendPass() lets queued sessions send
 * through service(), whose result decides whether they stay queued. A priority's list gives the
 * order and its set answers membership, so the two must change together.
 */
#include "net/realtime/rtmfp/session/RtmfpInterface.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"
#include "net/realtime/rtmfp/session/RtmfpSessionBase.h"

RtmfpInterface::RtmfpInterface(RtmfpInstance* instance, int32_t interfaceId) : m_instance(instance), m_interfaceId(interfaceId)
{
    auto* identity = new RtmfpIdentityComparator;
    for (int p = 0; p < kPriorities; ++p) {
        m_readyLists[p] = new RtmfpList;
        m_readySets[p] = new RtmfpSet(identity, uint32_t(p + 1));
    }
    identity->release();
}

RtmfpInterface::~RtmfpInterface()
{
    for (RtmfpSet* set : m_readySets)
        set->release();
    for (RtmfpList* list : m_readyLists)
        list->release();
}

bool RtmfpInterface::enqueue(RtmfpSessionBase* session, int priority)
{
    if (!session || priority < 0 || priority >= kPriorities)
        return false;
    if (!m_readySets[priority]->contains(session)) {
        const int32_t handle = m_readyLists[priority]->append(session);
        if (handle < 0)
            return false;
        // A failed insert takes the list entry back; left there without its set member, the
        // session could be queued twice.
        if (!m_readySets[priority]->insert(session)) {
            m_readyLists[priority]->remove(handle);
            return false;
        }
    }
    m_instance->platform()->requestWritable(m_interfaceId);
    return true;
}

int RtmfpInterface::runSendPass(int32_t interfaceSlot)
{
    bool sent = false;
    bool remaining = false;
    for (int p = kPriorities - 1; p >= 0; --p) {
        RtmfpList* list = m_readyLists[p];
        while (!sent && list->count()) {
            const int32_t handle = list->next(0);
            auto* session = static_cast<RtmfpSessionBase*>(list->get(handle));
            // Leaving the list and set may drop the last other reference, and the session is still
            // used until the release.
            session->retain();
            const int result = session->service(interfaceSlot, m_interfaceId, p);
            if (result == RtmfpSessionBase::kSentMore) {
                list->moveToBack(handle);
                session->release();
                return RtmfpSessionBase::kSentMore;
            }
            // The session is still in the set during service(), so enqueueing itself there at this
            // priority adds no entry; it keeps its place only by returning kSentMore.
            m_readySets[p]->removeIdentical(session);
            list->remove(handle);
            session->release();
            if (result == RtmfpSessionBase::kSentDone)
                sent = true;
        }
        if (list->count())
            remaining = true;
    }
    // If priority 7 had nothing to send, 5 sent its last packet and 2 still waits, the result is
    // 2.
    return remaining ? 2 : sent ? 1 : 0;
}

bool RtmfpInterface::isQueued(const RtmfpSessionBase* session, int priority) const
{
    return priority >= 0 && priority < kPriorities && m_readySets[priority]->contains(session);
}

int32_t RtmfpInterface::queuedCount(int priority) const
{
    return priority >= 0 && priority < kPriorities ? m_readyLists[priority]->count() : 0;
}
