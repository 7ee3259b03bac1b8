/*
 * Keeps a singly linked FIFO threaded through the messages' own m_next fields, so queueing
 * allocates nothing. m_head and m_tail change together: both are null when the queue is empty, and
 * the tail's m_next is null. Because the link lives in the message, a message can sit in one queue
 * or chain at a time.
 */
#include "player/core/async/MessageQueue.h"

namespace coreplayer {

MessageQueue::~MessageQueue()
{
    destroyAll();
}

bool MessageQueue::append(NetworkASyncMessageImpl* message)
{
    message->m_next = nullptr;
    bool wasEmpty = !m_head;
    if (m_tail)
        m_tail->m_next = message;
    else
        m_head = message;
    m_tail = message;
    return wasEmpty;
}

NetworkASyncMessageImpl* MessageQueue::takeHead()
{
    NetworkASyncMessageImpl* message = m_head;
    if (message)
        unlinkAfter(nullptr, message);
    return message;
}

// 'previous' must be the message directly before 'message', or null when that is the head.
void MessageQueue::unlinkAfter(NetworkASyncMessageImpl* previous, NetworkASyncMessageImpl* message)
{
    NetworkASyncMessageImpl* next = message->m_next;
    if (previous)
        previous->m_next = next;
    else
        m_head = next;
    if (m_tail == message)
        m_tail = previous;
    message->m_next = nullptr;
}

NetworkASyncMessageImpl* MessageQueue::nextOf(NetworkASyncMessageImpl* message)
{
    return message->m_next;
}

void MessageQueue::destroyChain(NetworkASyncMessageImpl* chain)
{
    while (chain) {
        NetworkASyncMessageImpl* next = chain->m_next;
        delete chain;
        chain = next;
    }
}

void MessageQueue::destroyAll()
{
    NetworkASyncMessageImpl* chain = m_head;
    // Cleared before any destructor runs, so one that looks at this queue finds it empty, not half
    // deleted.
    m_head = m_tail = nullptr;
    destroyChain(chain);
}

uint32_t MessageQueue::size() const
{
    uint32_t n = 0;
    for (NetworkASyncMessageImpl* m = m_head; m; m = m->m_next)
        ++n;
    return n;
}

} // namespace coreplayer
