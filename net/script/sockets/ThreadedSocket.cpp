/*
 * Serves one descriptor with a loop on its own thread and keeps its closing in one place. Before
 * startThread() succeeds the main thread closes the descriptor; afterwards the thread does so when
 * the loop returns. The wake-up pipe is the link between them: a signal ends a wait, and the loop
 * must then notice the cancellation and return.
 */
#include "net/script/sockets/ThreadedSocket.h"

#include "player/core/player/PlayerFacts.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace qorex {

ThreadedSocket::ThreadedSocket(coreplayer::CorePlayer* player)
    : ASyncObject(coreplayer::asyncOwnerOf(player))
    , m_thread(platform::ThreadType::Untyped, platform::TSafeThread::HeapGuard::None)
{
}

ThreadedSocket::~ThreadedSocket()
{
    m_wakeup.signal();
    m_thread.join();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ThreadedSocket::startThread(std::function<void()> loop)
{
    if (m_threadStarted)
        return true;
    if (m_descriptor < 0 || !m_wakeup.isValid())
        return false;
    // Set before the start: a loop that returns at once sets idle to true, and a later false would
    // overwrite that.
    setIdle(false);
    m_threadStarted = true;
    const bool started = m_thread.start(
        [this, loop = std::move(loop)](platform::TSafeThread&) {
            loop();
            ::close(m_descriptor);
            m_descriptor = -1;
            setIdle(true);
        },
        nullptr);
    if (!started) {
        m_threadStarted = false;
        setIdle(true);
    }
    return started;
}

void ThreadedSocket::cancelAndClose()
{
    if (!cancelled())
        cancelAndRelease();
    if (!m_threadStarted && m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

void ThreadedSocket::onPlayerEnd()
{
    m_wakeup.signal();
    if (!m_threadStarted && m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

bool ThreadedSocket::waitReadable(int ms)
{
    pollfd waits[2] = {{m_descriptor, POLLIN, 0}, {m_wakeup.readEnd(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, ms);
    if (ready < 0 && errno != EINTR)
        pause(kFailurePauseMs);
    if (ready <= 0)
        return false;
    // Consumes the wake-up. A wake-up alone yields false, just as a time-out does, so the loop has
    // to test for cancellation itself.
    if (waits[1].revents)
        m_wakeup.drain();
    return waits[0].revents & (POLLIN | POLLERR | POLLHUP);
}

void ThreadedSocket::pause(int ms)
{
    pollfd wake {m_wakeup.readEnd(), POLLIN, 0};
    (void)::poll(&wake, 1, ms);
}

} // namespace qorex
