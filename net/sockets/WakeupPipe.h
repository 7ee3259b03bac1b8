#pragma once
// A pipe that wakes a thread waiting in poll: signal() from any thread
// writes one byte, the waiter's drain() reads one. Both ends are
// close-on-exec; both are -1 when the pipe could not be made.

#include "net/sockets/SelectSource.h"

namespace qnet {

class WakeupPipe final : public SelectSource {
public:
    WakeupPipe();
    ~WakeupPipe() override;
    WakeupPipe(const WakeupPipe&) = delete;
    WakeupPipe& operator=(const WakeupPipe&) = delete;

    bool isValid() const { return m_readEnd >= 0; }
    int readEnd() const { return m_readEnd; }

    // True when one byte was written. Never blocks: a full pipe is already signalled.
    bool signal();
    // True when one byte was read. Never blocks.
    bool drain();

    int descriptor() const override { return m_readEnd; }
    bool onReadable() override { return drain(); }

private:
    int m_readEnd = -1;
    int m_writeEnd = -1;
};

} // namespace qnet
