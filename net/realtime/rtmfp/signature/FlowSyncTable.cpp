/*
 * Groups flows under a 64-bit key and keeps each one behind a member object whose lifetime is the
 * hold: building it switches an in-order flow to hold, destroying it restores the mode. Letting an
 * entry go from the map therefore frees its whole group, on completion and on failure alike.
 */
#include "net/realtime/rtmfp/signature/FlowSyncTable.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

namespace {

class SyncMember final : public RtmfpObject {
public:
    // The earlier mode is recorded before the body switches it; a flow joining in a mode other
    // than in-order is only retained and counted.
    explicit SyncMember(RtmfpRecvFlow* flow) : m_flow(flow), m_modeBefore(flow->deliveryMode())
    {
        flow->retain();
        if (m_modeBefore == RtmfpRecvFlow::kInOrder)
            flow->setDeliveryMode(RtmfpRecvFlow::kHold);
    }
    ~SyncMember() override
    {
        if (m_flow->deliveryMode() == RtmfpRecvFlow::kHold)
            m_flow->setDeliveryMode(m_modeBefore);
        m_flow->release();
    }

private:
    RtmfpRecvFlow* m_flow;
    int m_modeBefore;
};

class SyncEntry final : public RtmfpObject {
public:
    explicit SyncEntry(int32_t needed) : needed(needed) {}

    const int32_t needed;
    // Members are released when the list lets them go.
    RtmfpReleasePool members;
};

} // namespace

FlowSyncTable::FlowSyncTable(uint32_t seed) : m_entries(new RtmfpIntMap(seed)) {}

FlowSyncTable::~FlowSyncTable() { m_entries->release(); }

bool FlowSyncTable::add(RtmfpRecvFlow* flow, uint32_t syncId, uint32_t high, int32_t needed)
{
    if (!flow)
        return false;
    const uint64_t key = uint64_t(high) << 32 | syncId;
    auto* entry = static_cast<SyncEntry*>(m_entries->value(key));
    if (!entry) {
        auto* made = new SyncEntry(needed);
        const bool inserted = m_entries->set(key, made);
        // From here the map's own reference keeps the entry alive, so it is fetched again by key.
        made->release();
        if (!inserted)
            return false;
        entry = static_cast<SyncEntry*>(m_entries->value(key));
    }
    auto* member = new SyncMember(flow);
    if (entry->members.append(member) < 0) {
        // Dropping the member undoes its own hold; removing the key then frees those that joined
        // earlier.
        member->release();
        m_entries->removeKey(key);
        return false;
    }
    // With needed 2 the first call counts 1 and waits, the second counts 2 and frees both; needed
    // 1 or less completes within the first call.
    if (entry->members.count() >= entry->needed)
        m_entries->removeKey(key);
    return true;
}

int32_t FlowSyncTable::waiting(uint32_t syncId, uint32_t high) const
{
    const auto* entry = static_cast<const SyncEntry*>(m_entries->value(uint64_t(high) << 32 | syncId));
    return entry ? entry->members.count() : 0;
}

int32_t FlowSyncTable::entryCount() const { return m_entries->count(); }
