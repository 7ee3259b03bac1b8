/*
 * Gives sending and receiving flows their common services by passing calls on to the instance, the
 * bound session and the flow's meters. The instance pointer is kept without a reference, so the
 * instance must stay alive as long as the flow uses it. The session is optional and referenced,
 * which is why session queries test it first and fall back to 0 or false. Timers and posted jobs
 * lead back to the flow through its callback or onJob.
 */
#include "net/realtime/rtmfp/session/RtmfpFlow.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpFlowJob.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

RtmfpFlowListener* RtmfpFlowListener::unclaimed()
{
    // One listener shared by all unclaimed flows, so a new flow can call its listener without a
    // null test.
    static RtmfpFlowListener none;
    return &none;
}

RtmfpFlow::RtmfpFlow(RtmfpInstance* instance)
    : m_instance(instance), m_listener(RtmfpFlowListener::unclaimed()), m_meters(instance->now())
{
}

RtmfpFlow::~RtmfpFlow() { rtmfpRelease(m_session); }

void RtmfpFlow::bindSession(RtmfpSession* session)
{
    // Retaining before releasing matters when the same session is bound again: the other order
    // could drop its last reference.
    rtmfpRetain(session);
    rtmfpRelease(m_session);
    m_session = session;
}

// A bound session in a state other than kOpen still counts as not open.
bool RtmfpFlow::sessionOpen() const { return m_session && m_session->state() == RtmfpSession::kOpen; }

bool RtmfpFlow::setListener(RtmfpFlowListener* listener)
{
    if (!listener)
        return false;
    m_listener = listener;
    return true;
}

int32_t RtmfpFlow::now() const { return m_instance->now(); }

double RtmfpFlow::bytesPerSecond() const { return m_meters.rate().bytesPerSecond(now()); }

// The default is asked for on each call because it is virtual and a derived flow's answer may
// change.
double RtmfpFlow::deliveryRatio() const { return m_meters.deliveryRatio(now(), defaultDeliveryRatio()); }

void RtmfpFlow::recordTransfer(uint64_t bytes, uint32_t delivered, uint32_t lost)
{
    m_meters.recordTransfer(bytes, delivered, lost, now(), defaultDeliveryRatio());
}

bool RtmfpFlow::farAddress(RtmfpSocketAddress* out) const
{
    if (!m_session || !out)
        return false;
    out->assign(m_session->farAddress());
    return true;
}

size_t RtmfpFlow::nearNonce(uint8_t* out, size_t capacity) const
{
    return m_session ? m_instance->crypto()->copyNearNonce(m_session->keys(), out, capacity) : 0;
}

size_t RtmfpFlow::farNonce(uint8_t* out, size_t capacity) const
{
    return m_session ? m_instance->crypto()->copyFarNonce(m_session->keys(), out, capacity) : 0;
}

uint32_t RtmfpFlow::sessionSrtt() const { return m_session ? m_session->rtt().srtt : 0; }

uint32_t RtmfpFlow::sessionRto() const { return m_session ? m_session->rtt().erto : 0; }

void RtmfpFlow::setSessionTimeout(int32_t ms)
{
    if (m_session)
        m_session->setTimeout(ms);
}

void RtmfpFlow::setSessionKeepalive(int32_t ms)
{
    if (m_session)
        m_session->setKeepalive(ms);
}

RtmfpTimer* RtmfpFlow::startTimer(void (*callback)(RtmfpTimer*, int32_t, RtmfpObject*), int32_t delay, int32_t period)
{
    return rtmfpScheduled(m_instance->timers(), new RtmfpTimer(callback, this, false), delay, period);
}

void RtmfpFlow::stopTimer(RtmfpTimer*& timer) { rtmfpStopTimer(timer); }

void RtmfpFlow::postJob(int type)
{
    // The job retains this flow until it is destroyed, so onJob can't reach a deleted flow. The
    // release below gives up the creator's reference.
    auto* job = new RtmfpFlowJob(this);
    m_instance->postEvent(type, job, true);
    job->release();
}
