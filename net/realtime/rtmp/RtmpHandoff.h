#pragma once
// The connection's gate in front of every outgoing queue. Closed, nothing
// may leave; open, the queues send their own messages; holding a message
// (the connect command), the first queue the writer asks sends that one and
// the gate closes behind it, until the connection opens it again. It starts
// closed, so nothing leaves before the connection says what goes first.
//
// Any thread; its lock is the innermost of the writing path (the writer's,
// then a queue's, then this one).

#include "gc/util/locks/PlatformCriticalSection.h"
#include "net/realtime/rtmp/RtmpForward.h"

namespace qnet {

class RtmpHandoff {
public:
    RtmpHandoff() = default;
    ~RtmpHandoff();
    RtmpHandoff(const RtmpHandoff&) = delete;
    RtmpHandoff& operator=(const RtmpHandoff&) = delete;

    // Holds 'message' for the next queue asked (one held before is deleted).
    void hold(KmxTag* message);
    void open();
    // Closes the gate; a message held is deleted.
    void close();

    // For a queue: the message held (the gate then closes), else null with
    // 'open' telling whether the queue may send its own.
    KmxTag* take(bool& open);

private:
    enum class State { Closed, Open, Holding };

    KKgc::PlatformCriticalSection m_lock;
    State m_state = State::Closed;
    KmxTag* m_message = nullptr;
};

} // namespace qnet
