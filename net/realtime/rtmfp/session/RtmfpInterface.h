#pragma once
// One bound datagram socket of an instance and its send queues: eight
// priorities (7 first), each an ordered list of the sessions waiting for a
// turn and a set that keeps a session at most once per priority. One send
// pass sends at most one packet, from the highest priority with a willing
// session; sessions of one priority take turns.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

class RtmfpInstance;
class RtmfpList;
class RtmfpSessionBase;
class RtmfpSet;

class RtmfpInterface : public RtmfpObject {
public:
    static constexpr int kPriorities = 8;

    RtmfpInterface(RtmfpInstance* instance, int32_t interfaceId);
    ~RtmfpInterface() override;

    int32_t interfaceId() const { return m_interfaceId; }
    // Queues the session (once per priority) and asks the host for a
    // writable call; false for no session or a priority above 7.
    bool enqueue(RtmfpSessionBase* session, int priority);
    // 2 when sessions remain queued, else 1 when a packet was sent, else 0.
    int runSendPass(int32_t interfaceSlot);
    bool isQueued(const RtmfpSessionBase* session, int priority) const;
    int32_t queuedCount(int priority) const;

private:
    RtmfpInstance* m_instance;
    int32_t m_interfaceId;
    RtmfpList* m_readyLists[kPriorities];
    RtmfpSet* m_readySets[kPriorities];
};
