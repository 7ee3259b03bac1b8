/*
 * Keeps head, tail and count in step; takeFirst removes through unlink, so the links are repaired
 * in one place.
 */
#include "net/realtime/rtmp/RtmpTagList.h"

#include "media/stream/tags/KmxTag.h"

namespace qnet {

void RtmpTagList::append(KmxTag* message)
{
    message->next = nullptr;
    if (m_tail)
        m_tail->next = message;
    else
        m_head = message;
    m_tail = message;
    ++m_size;
}

void RtmpTagList::appendBounded(KmxTag* message, uint32_t limit, uint32_t dropCount)
{
    // With limit 100 and dropCount 10, an append at 100 held leaves 91.
    if (limit != kUnbounded && m_size >= limit)
        for (uint32_t i = 0; i < dropCount && m_head; ++i)
            delete takeFirst();
    append(message);
}

KmxTag* RtmpTagList::takeFirst()
{
    KmxTag* message = m_head;
    if (message)
        unlink(nullptr, message);
    return message;
}

void RtmpTagList::unlink(KmxTag* before, KmxTag* message)
{
    if (before)
        before->next = message->next;
    else
        m_head = message->next;
    // Removing the last message moves the tail back, to null if it was also the first, so append
    // can start afresh.
    if (m_tail == message)
        m_tail = before;
    message->next = nullptr;
    --m_size;
}

void RtmpTagList::clear()
{
    media::stream::deleteTagChain(m_head);
    m_head = m_tail = nullptr;
    m_size = 0;
}

} // namespace qnet
