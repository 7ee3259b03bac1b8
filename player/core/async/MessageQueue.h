#pragma once
// A player's queue of asynchronous messages. The owner takes its lock
// around every use; the queue owns the messages it holds.

#include <cstdint>

namespace coreplayer {

class NetworkASyncMessageImpl;

class MessageQueue {
public:
    MessageQueue() = default;
    ~MessageQueue();   // destroys every queued message
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Appends; answers whether the queue was empty before.
    bool append(NetworkASyncMessageImpl* message);
    NetworkASyncMessageImpl* head() const { return m_head; }
    NetworkASyncMessageImpl* takeHead();
    // Unlinks every message for which 'keep' is false; they come back as a
    // chain (linked through their next fields) for the caller to destroy.
    template<typename Keep> NetworkASyncMessageImpl* removeUnless(Keep&& keep);
    static NetworkASyncMessageImpl* nextOf(NetworkASyncMessageImpl* message);
    static void destroyChain(NetworkASyncMessageImpl* chain);
    void destroyAll();

    bool empty() const { return !m_head; }
    uint32_t size() const;

    bool running = false;

private:
    void unlinkAfter(NetworkASyncMessageImpl* previous, NetworkASyncMessageImpl* message);

    NetworkASyncMessageImpl* m_head = nullptr;
    NetworkASyncMessageImpl* m_tail = nullptr;
};

} // namespace coreplayer

#include "player/core/async/NetworkASyncMessageImpl.h"

namespace coreplayer {

template<typename Keep>
NetworkASyncMessageImpl* MessageQueue::removeUnless(Keep&& keep)
{
    NetworkASyncMessageImpl* dropped = nullptr;
    NetworkASyncMessageImpl** droppedTail = &dropped;
    NetworkASyncMessageImpl* previous = nullptr;
    NetworkASyncMessageImpl* message = m_head;
    while (message) {
        NetworkASyncMessageImpl* next = message->m_next;
        if (keep(*message)) {
            previous = message;
        } else {
            unlinkAfter(previous, message);
            *droppedTail = message;
            droppedTail = &message->m_next;
        }
        message = next;
    }
    return dropped;
}

} // namespace coreplayer
