#include "net/realtime/localconnection/LinuxSharedMemoryTransport.h"

#include "platform/sharedmemory/SharedSegments.h"
#include "platform/utilities/PlatformTicks.h"

#include <cerrno>
#include <unistd.h>

namespace realtime {

namespace {
// The lock depth of each kind on this thread.
thread_local int32_t t_depth[2] = { 0, 0 };
}

int32_t& LinuxSharedMemoryTransport::depth() const
{
    return t_depth[m_kind == platform::SemaphoreKind::Shared ? 0 : 1];
}

LinuxSharedMemoryTransport::LinuxSharedMemoryTransport(platform::SemaphoreKind kind)
    : LinuxSharedMemoryTransport(kind, uint32_t(getuid()))
{
}

LinuxSharedMemoryTransport::LinuxSharedMemoryTransport(platform::SemaphoreKind kind, uint32_t uid)
    : m_kind(kind)
{
    // 1. No block yet; this thread holds nothing of the kind.
    depth() = 0;
    // 2. The semaphore.
    errno = 0;
    m_semaphore = std::make_unique<platform::NamedSemaphore>(kind, uid);
    if (!m_semaphore->isOpen()) {
        // Too many open files or semaphores, or no room for another: a
        // limit of the user's, reported to the movie.
        if (errno == EMFILE || errno == ENFILE || errno == ENOSPC || errno == ENOMEM)
            setStatus(true, kResourceLimitReached);
        m_semaphore.reset();
        return;
    }
    // 3-5. Under the semaphore: the segment and its header.
    bool opened = false;
    if (m_semaphore->wait()) {
        platform::SegmentOpening segment = platform::sharedSegmentOpenAndAttach(
            int32_t(platform::segmentKey(kind, uid)), platform::kSharedSegmentBytes);
        if (segment.opened) {
            opened = true;
            m_segmentId = segment.id;
            m_attached = segment.block;
            if (m_attached) {
                setBlock(m_attached, !segment.existed);
                if (!isValid()) {
                    platform::sharedSegmentDetach(m_attached);
                    setBlock(nullptr, false);
                    m_attached = nullptr;
                }
            }
        }
        m_semaphore->post();
    }
    // 6. Without a block nothing is kept.
    if (!m_attached) {
        if (opened)
            platform::sharedSegmentRemoveIfUnused(m_segmentId);
        m_segmentId = 0;
        m_semaphore.reset();
    }
}

LinuxSharedMemoryTransport::~LinuxSharedMemoryTransport()
{
    if (m_attached)
        platform::sharedSegmentDetach(m_attached);
    if (m_segmentId)
        platform::sharedSegmentRemoveIfUnused(m_segmentId);
}

int32_t LinuxSharedMemoryTransport::lock()
{
    if (!m_attached || !m_semaphore)
        return 0;
    int32_t& held = depth();
    if (held <= 0) {
        if (m_semaphore->wait()) {
            held = 1;
            m_lockTime = platform::PlatformGetTicks60();
        } else {
            held = 0;
        }
    } else {
        ++held;
    }
    return held;
}

void LinuxSharedMemoryTransport::unlock()
{
    if (!m_attached || !m_semaphore)
        return;
    int32_t& held = depth();
    if (held < 2) {
        if (held == 1)
            m_semaphore->post();
        held = 0;
    } else {
        --held;
    }
}

} // namespace realtime
