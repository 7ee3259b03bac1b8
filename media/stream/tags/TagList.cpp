/*
 * Hands tags in and out of a raw-pointer chain: a unique_ptr is released when a tag is linked and
 * made anew when it leaves. Single tags pass through insertBefore and unlink, which keep head,
 * tail and count in step, while clear and prependAll drop or splice a whole chain at once.
 */
#include "media/stream/tags/TagList.h"

namespace media::stream {

void TagList::insertBefore(KmxTag* at, std::unique_ptr<KmxTag> owned)
{
    KmxTag* tag = owned.release();
    tag->next = at;
    tag->prev = at ? at->prev : m_tail;
    if (tag->prev)
        tag->prev->next = tag;
    else
        m_head = tag;
    if (at)
        at->prev = tag;
    else
        m_tail = tag;
    ++m_count;
}

std::unique_ptr<KmxTag> TagList::unlink(KmxTag* tag)
{
    if (tag->prev)
        tag->prev->next = tag->next;
    else
        m_head = tag->next;
    if (tag->next)
        tag->next->prev = tag->prev;
    else
        m_tail = tag->prev;
    tag->next = tag->prev = nullptr;
    --m_count;
    return std::unique_ptr<KmxTag>(tag);
}

void TagList::clear()
{
    deleteTagChain(m_head);
    m_head = m_tail = nullptr;
    m_count = 0;
}

void TagList::eraseFrom(KmxTag* from)
{
    while (from) {
        // The successor is read first, because the tag is gone once the unlink statement ends.
        KmxTag* next = from->next;
        unlink(from);   // the returned owner deletes it
        from = next;
    }
}

void TagList::prependAll(TagList& front)
{
    if (front.empty())
        return;
    if (m_head) {
        front.m_tail->next = m_head;
        m_head->prev = front.m_tail;
    } else {
        m_tail = front.m_tail;
    }
    m_head = front.m_head;
    m_count += front.m_count;
    front.m_head = front.m_tail = nullptr;
    front.m_count = 0;
}

uint32_t tagListSpan(const TagList& list)
{
    if (list.empty())
        return 0;
    const uint32_t head = list.head()->timestamp(), tail = list.tail()->timestamp();
    // A tail earlier than the head also gives 1, so the unsigned subtraction below cannot wrap.
    if (head == KmxTag::kNoTime || tail <= head)
        return 1;
    return tail - head;
}

uint64_t tagListBytes(const TagList& list)
{
    uint64_t bytes = 0;
    for (const KmxTag* t = list.head(); t; t = t->next)
        bytes += t->dataSize();
    return bytes;
}

void pushBackBounded(TagList& list, std::unique_ptr<KmxTag> tag, uint32_t limit, uint32_t dropCount)
{
    // With limit 3, dropCount 2 and three tags held, two go and the list ends with 2.
    if (limit != kNoTagLimit && list.count() >= limit)
        for (uint32_t i = 0; i < dropCount && !list.empty(); ++i)
            list.popFront();
    list.pushBack(std::move(tag));
}

void TagList::moveFrontTo(KmxTag* at, TagList& to)
{
    // 'to' has to be another list: with a null 'at' the loop ends only once this one is empty.
    while (m_head && m_head != at)
        to.pushBack(unlink(m_head));
}

}
