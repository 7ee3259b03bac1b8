/*
 * Drives a transfer whose only outcome is that it ended. Completion, an error and an early drop()
 * all lead to the same flag, and the owning list erases flagged sends in a separate step.
 */
#include "player/core/streams/SendOnlyURLStream.h"

#include "player/core/streams/StreamHost.h"
#include "player/core/streams/StreamService.h"

#include <algorithm>

namespace coreplayer {

SendOnlyURLStream::SendOnlyURLStream(StreamHost& host, StreamLoader& loader, SecurityContext* context)
    : m_context(context)
    , m_root(std::make_unique<KKgc::GCRoot>(host.gc(), &m_context, sizeof m_context))
    , m_provider(std::make_unique<CurlURLStreamProvider>(host, *this, loader))
{
}

SendOnlyURLStream::~SendOnlyURLStream()
{
    // The provider goes before the root, so the context stays rooted for as long as the provider
    // exists.
    m_provider.reset();
    m_root.reset();
}

void SendOnlyURLStream::start()
{
    if (!m_finished && !m_provider->cancelled())
        m_provider->start();
}

void SendOnlyURLStream::drop()
{
    if (m_finished)
        return;
    // Set before the cancel, so a report that the cancel sets off finds the send finished and
    // returns at once.
    m_finished = true;
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
}

SendOnlyURLStream& SendOnlyURLStreams::make(SecurityContext* context)
{
    m_sends.push_back(std::make_unique<SendOnlyURLStream>(m_service.streamHost(), m_service.streamLoader(), context));
    return *m_sends.back();
}

// A linear search; the pointer is valid until the send is erased.
SendOnlyURLStream* SendOnlyURLStreams::find(int32_t id) const
{
    for (const std::unique_ptr<SendOnlyURLStream>& send : m_sends)
        if (send->provider().id() == id)
            return send.get();
    return nullptr;
}

void SendOnlyURLStreams::dropFinished()
{
    std::erase_if(m_sends, [](const std::unique_ptr<SendOnlyURLStream>& send) { return send->finished(); });
}

} // namespace coreplayer
