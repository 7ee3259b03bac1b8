#include "net/realtime/rtmfp/engine/RtmfpEngine.h"

#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

RtmfpEngine* RtmfpEngine::create(RtmfpInstance* instance) { return instance ? new RtmfpEngine(instance) : nullptr; }

RtmfpEngine::~RtmfpEngine() { close(); }

bool RtmfpEngine::start(RtmfpRecvFlow* serverReturnFlow)
{
    if (m_closed || m_started)
        return false;
    m_started = true;
    m_serverReturnFlow = serverReturnFlow;
    rtmfpRetain(serverReturnFlow);
    return true;
}

void RtmfpEngine::close()
{
    m_closed = true;
    m_started = false;
    rtmfpRelease(m_serverReturnFlow);
    m_serverReturnFlow = nullptr;
}
