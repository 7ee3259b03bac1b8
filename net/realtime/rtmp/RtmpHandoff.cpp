/*
 * Passes one message from the connection to the writing path under a lock. The gate owns the
 * message while holding it and deletes it if replaced, opened or closed first; take() passes
 * ownership to its caller.
 */
#include "net/realtime/rtmp/RtmpHandoff.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/stream/tags/KmxTag.h"

namespace qnet {

using Hold = KKgc::PlatformCriticalSectionLock;

RtmpHandoff::~RtmpHandoff()
{
    delete m_message;
}

void RtmpHandoff::hold(KmxTag* message)
{
    Hold hold(m_lock);
    delete m_message;
    m_message = message;
    m_state = State::Holding;
}

void RtmpHandoff::open()
{
    Hold hold(m_lock);
    delete m_message;
    m_message = nullptr;
    m_state = State::Open;
}

void RtmpHandoff::close()
{
    Hold hold(m_lock);
    delete m_message;
    m_message = nullptr;
    m_state = State::Closed;
}

KmxTag* RtmpHandoff::take(bool& open)
{
    Hold hold(m_lock);
    // False also when a message is returned, so the caller must look at the pointer first.
    open = m_state == State::Open;
    if (m_state != State::Holding)
        return nullptr;
    KmxTag* message = m_message;
    m_message = nullptr;
    m_state = State::Closed;
    return message;
}

} // namespace qnet
