#pragma once
// A one-way message channel from one worker to another, shared by both.
// Every access to the queue, the state and the listeners happens under the
// channel's monitor. Blocking sends and receives are interruptible waits on
// that monitor, so terminating either worker releases them; each re-checks
// what it waits for after every wake-up.
//
// States: Open -> Closing (closed while messages remain) -> Closed (the
// last message was taken); Open -> Closed directly when closed empty.

#include "vm/exec/workers/FixedHeapRCObject.h"
#include "vm/exec/workers/FixedQueue.h"
#include "vm/exec/workers/MessageItem.h"
#include "vm/exec/workers/WaitableMonitor.h"

#include <cstdint>
#include <vector>

namespace qorex {

class Channel;
class IsolateWaitState;

enum class ChannelState : int32_t { Open = 0, Closing = 1, Closed = 2 };

// Told on the thread that changes the channel, with the channel's monitor
// held: a listener may only record or post the event, never block.
class ChannelListener {
public:
    virtual ~ChannelListener() = default;
    virtual void messageArrived(Channel& channel) = 0;
    virtual void stateChanged(Channel& channel, ChannelState state) = 0;
};

class Channel final : public FixedHeapRCObject {
public:
    static Channel* create(int64_t id, int32_t senderId, int32_t receiverId);

    int64_t id() const { return m_id; }
    int32_t senderId() const { return m_senderId; }
    int32_t receiverId() const { return m_receiverId; }

    // Appends 'item'. With a limit above 0 it first waits while the queue
    // holds 'queueLimit' or more messages; with limit 0 it then waits until
    // the receiver took every message (a negative limit never waits). False
    // when a wait was interrupted or the channel is not open (then the item
    // is dropped, or, when it was queued already, left for the receiver).
    [[nodiscard]] bool send(MessageItem item, int32_t queueLimit, IsolateWaitState* sender);

    // Takes the first message into 'out'. With 'block' and an empty queue it
    // waits while the queue is empty, the channel is open and the wait was
    // not interrupted. False (and 'out' undefined) when nothing was taken.
    [[nodiscard]] bool receive(bool block, IsolateWaitState* receiver, MessageItem& out);

    // Open: Closed when the queue is empty, else Closing. Wakes the waiters.
    void close();

    ChannelState state();
    bool messageAvailable();
    size_t queueLength();

    // Registered listeners are told, last registered first.
    void addListener(ChannelListener* listener);
    void removeListener(ChannelListener* listener);

private:
    Channel(int64_t id, int32_t senderId, int32_t receiverId);

    // Under the monitor.
    void notifyState();
    void notifyMessage();

    const int64_t m_id;
    const int32_t m_senderId;
    const int32_t m_receiverId;
    WaitableMonitor m_monitor;
    ChannelState m_state = ChannelState::Open;
    FixedQueue<MessageItem> m_queue;
    std::vector<ChannelListener*> m_listeners;
};

} // namespace qorex
