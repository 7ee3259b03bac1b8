#pragma once
// A registered wait on a WaitableMonitor that terminating the worker ends.
// Construction locks the monitor (stoppable) and appends the node;
// destruction removes it and unlocks. Between the two the monitor is held,
// except inside wait(). A null isolate waits without being interruptible.

#include <cstdint>

namespace qorex {

// The longest wait; longer timeouts are clamped to it (about 49 days).
constexpr int64_t kMaxWaitMillis = 0xFFFFFFFF;

class IsolateWaitState;
class WaitableMonitor;
struct WaiterNode;

class InterruptibleWait {
public:
    InterruptibleWait(WaiterNode& node, WaitableMonitor& monitor, IsolateWaitState* isolate);
    ~InterruptibleWait();
    InterruptibleWait(const InterruptibleWait&) = delete;
    InterruptibleWait& operator=(const InterruptibleWait&) = delete;

    // One wait of at most 'timeoutMillis' (-1: no limit; clamped to kMaxWaitMillis). Returns on any
    // wake-up except a marked one meant for another worker's interrupt;
    // callers re-check what they wait for.
    void wait(int64_t timeoutMillis);

    bool interrupted() const { return m_interrupted; }
    bool timedOut() const { return m_timedOut; }

private:
    bool isolateInterrupted() const;

    WaiterNode& m_node;
    WaitableMonitor& m_monitor;
    IsolateWaitState* m_isolate;
    bool m_interrupted = false;
    bool m_timedOut = false;
};

} // namespace qorex
