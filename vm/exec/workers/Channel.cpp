/*
 * Passes messages from one worker to another through a queue, a state and a listener list that
 * share one monitor. send and receive each hold that monitor through a local InterruptibleWait,
 * which gives it up only while sleeping, so a check made after a wait still holds when the next
 * line acts on it. close refuses new messages but leaves queued ones, and the receive that takes
 * the last of them finishes the closing.
 */
#include "vm/exec/workers/Channel.h"

#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/Safepoint.h"

#include <algorithm>

namespace qorex {

namespace {

constexpr int64_t kNoTimeout = -1;

} // namespace

Channel::Channel(int64_t id, int32_t senderId, int32_t receiverId)
    : m_id(id)
    , m_senderId(senderId)
    , m_receiverId(receiverId)
{
}

Channel* Channel::create(int64_t id, int32_t senderId, int32_t receiverId)
{
    return new Channel(id, senderId, receiverId);
}

// The monitor must be held. A listener must not add or remove listeners from inside the callback,
// because that would invalidate the iterators of this loop.
void Channel::notifyMessage()
{
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it)
        (*it)->messageArrived(*this);
}

void Channel::notifyState()
{
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it)
        (*it)->stateChanged(*this, m_state);
}

bool Channel::send(MessageItem item, int32_t queueLimit, IsolateWaitState* sender)
{
    // Declared before the wait, so it is destroyed after it: the wait's destructor still has to
    // take the node out of the monitor's list.
    WaiterNode node;
    InterruptibleWait wait(node, m_monitor, sender);
    // Room in the queue.
    if (queueLimit > 0) {
        // With a limit of 2 and 2 messages queued the sender sleeps; one receive leaves 1, and it
        // goes on. The test for a limit above 0 also keeps a negative value out of the size_t
        // cast.
        while (m_state == ChannelState::Open && m_queue.size() >= size_t(queueLimit)) {
            wait.wait(kNoTimeout);
            if (wait.interrupted())
                return false;
        }
    }
    // Needed after the loop too, since a close also ends the wait for room.
    if (m_state != ChannelState::Open)
        return false;
    // Queue it, tell the listeners, wake the receiver. Senders and
    // receivers share the monitor, so every waiter is woken to re-check.
    m_queue.push(std::move(item));
    notifyMessage();
    m_monitor.wakeWaiters();
    // A limit of 0 waits until the receiver took everything.
    if (queueLimit == 0) {
        while (m_state == ChannelState::Open && !m_queue.isEmpty()) {
            wait.wait(kNoTimeout);
            if (wait.interrupted())
                return false;
        }
        // A close during the wait gives false while messages remain, though the receiver can still
        // take them. If the receiver emptied the queue first, the result is true even when the
        // channel is Closed by now.
        return m_queue.isEmpty();
    }
    return true;
}

bool Channel::receive(bool block, IsolateWaitState* receiver, MessageItem& out)
{
    out.reset();
    WaiterNode node;
    InterruptibleWait wait(node, m_monitor, receiver);
    // A spurious or foreign wake-up of an open, empty channel keeps waiting.
    if (block) {
        while (m_queue.isEmpty() && m_state == ChannelState::Open) {
            wait.wait(kNoTimeout);
            if (wait.interrupted())
                return false;
        }
    }
    // Tests the queue and not the state, so a Closing channel goes on delivering.
    if (m_queue.isEmpty())
        return false;
    // Take the first message; a closing channel closes with its last one.
    out = m_queue.pop();
    if (m_state == ChannelState::Closing && m_queue.isEmpty()) {
        m_state = ChannelState::Closed;
        notifyState();
    }
    // Wakes senders waiting for room or for an empty queue.
    m_monitor.wakeWaiters();
    return true;
}

void Channel::close()
{
    StoppableLock hold(m_monitor);
    if (m_state == ChannelState::Open) {
        // Closing implies a queue that is not empty. Closed with 3 messages queued, the channel
        // stays Closing for two receives and the third makes it Closed. A second close leaves the
        // state alone.
        m_state = m_queue.isEmpty() ? ChannelState::Closed : ChannelState::Closing;
        notifyState();
    }
    m_monitor.wakeWaiters();
}

// A snapshot: the state may change as soon as the lock is released.
ChannelState Channel::state()
{
    StoppableLock hold(m_monitor);
    return m_state;
}

bool Channel::messageAvailable()
{
    StoppableLock hold(m_monitor);
    return !m_queue.isEmpty();
}

size_t Channel::queueLength()
{
    StoppableLock hold(m_monitor);
    return m_queue.size();
}

void Channel::addListener(ChannelListener* listener)
{
    StoppableLock hold(m_monitor);
    m_listeners.push_back(listener);
}

// Removes every entry of this listener, including repeated registrations. The list holds plain
// pointers and deletes none, so a listener has to be removed before it is destroyed.
void Channel::removeListener(ChannelListener* listener)
{
    StoppableLock hold(m_monitor);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

} // namespace qorex
