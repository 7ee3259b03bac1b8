#pragma once
// A descriptor served by a thread of its own, as an asynchronous object
// the player's manager adopts (listening and datagram sockets). The thread
// waits in poll on the descriptor and on a wake-up pipe; cancelling wakes
// it, and it closes the descriptor itself as it leaves, so the number is
// never closed under a thread still inside a call on it. Without a thread
// the main thread closes it. The main thread never waits for the thread:
// a thread posting a message takes the manager's lock, which the main
// thread may hold while script runs.

#include "net/sockets/WakeupPipe.h"
#include "platform/threads/TSafeThread.h"
#include "player/core/async/ASyncManager.h"

#include <functional>

namespace qorex {

class ThreadedSocket : public coreplayer::ASyncObject {
public:
    // A failing wait or call of the thread waits this long before the next
    // try, so that a lasting error (no descriptors left) does not spin.
    static constexpr int kFailurePauseMs = 100;

    explicit ThreadedSocket(coreplayer::CorePlayer* player);
    // Wakes and joins a thread still running; closes what is still held.
    ~ThreadedSocket() override;

    // -1 once closed. Main thread, before the cancellation.
    int descriptor() const { return m_descriptor; }
    bool threadStarted() const { return m_threadStarted; }
    void onCancel() override { m_wakeup.signal(); }
    // The player ended: the thread leaves its wait (and closes the
    // descriptor); without a thread the descriptor is closed now.
    void onPlayerEnd() override;

protected:
    // The descriptor from now on (one not yet held).
    void hold(int descriptor) { m_descriptor = descriptor; }
    // Runs 'loop' on the thread, then closes the descriptor; false when no
    // thread could start.
    bool startThread(std::function<void()> loop);
    // Cancels; closes the descriptor at once when no thread has it.
    void cancelAndClose();
    // What the thread waits on: the descriptor (readable) and the pipe, at
    // most 'ms' (-1: no limit). True when the descriptor is readable.
    bool waitReadable(int ms);
    // Waits up to 'ms' for the pipe only.
    void pause(int ms);

private:
    // Closed by the main thread until the thread starts, by the thread from
    // then on (which touches it only after the cancellation is published).
    int m_descriptor = -1;
    bool m_threadStarted = false;
    qnet::WakeupPipe m_wakeup;
    platform::TSafeThread m_thread;
};

} // namespace qorex
