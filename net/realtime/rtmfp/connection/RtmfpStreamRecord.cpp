/*
 * Ties the sub-records' lifetime to their stream record, which creates one per kind and releases
 * them, and swaps the flow each one holds.
 */
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"

#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSyncTable.h"

RtmfpStreamSubRecord::~RtmfpStreamSubRecord() { setFlow(nullptr); }

void RtmfpStreamSubRecord::setFlow(RtmfpSendFlow* next)
{
    // Retained before the release, so setting the flow already held cannot drop its last
    // reference.
    rtmfpRetain(next);
    rtmfpRelease(flow);
    flow = next;
}

RtmfpStreamRecord::RtmfpStreamRecord()
{
    for (int kind = 0; kind < kKinds; ++kind)
        m_sub[kind] = new RtmfpStreamSubRecord(this, kind);
}

RtmfpStreamRecord::~RtmfpStreamRecord()
{
    for (RtmfpStreamSubRecord* s : m_sub)
        s->release();
    rtmfpRelease(syncs);
}

int RtmfpStreamRecord::flowCount() const
{
    int n = 0;
    for (const RtmfpStreamSubRecord* s : m_sub)
        n += s->flow ? 1 : 0;
    return n;
}
