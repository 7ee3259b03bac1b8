#pragma once
// The job a flow posts to its host for a step of its own: a writable
// notice (event 11) or the delivery after a mode change (event 12). It
// holds the flow until the host completes it.

#include "net/realtime/rtmfp/session/RtmfpFlow.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"

class RtmfpFlowJob final : public RtmfpJob {
public:
    explicit RtmfpFlowJob(RtmfpFlow* flow) : m_flow(flow) { m_flow->retain(); }
    ~RtmfpFlowJob() override { m_flow->release(); }
    void complete(RtmfpInstance*, int type) override { m_flow->onJob(type); }

private:
    RtmfpFlow* m_flow;
};
