#pragma once
// Receiving stream flows that announce one synchronisation id are held
// back until as many of them as the first one announced have joined, then
// released together. A flow delivering in order when it joins is held
// (mode 2) meanwhile; on release a flow still held gets its mode back.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

class RtmfpIntMap;
class RtmfpRecvFlow;

class FlowSyncTable : public RtmfpObject {
public:
    explicit FlowSyncTable(uint32_t seed = 1);
    // Releases every member still waiting.
    ~FlowSyncTable() override;

    // The key is (high << 32 | syncId); every caller passes high 0. The
    // needed count is the first flow's. False when the entry or member
    // cannot be made (the entry's members are then released).
    bool add(RtmfpRecvFlow* flow, uint32_t syncId, uint32_t high, int32_t needed);

    // Members waiting under the id (0 without an entry); entries waiting.
    int32_t waiting(uint32_t syncId, uint32_t high = 0) const;
    int32_t entryCount() const;

private:
    RtmfpIntMap* m_entries;
};
