#pragma once
// The LocalConnection transport on Linux: the segment is emulated inside
// the process (platform/sharedmemory/SharedSegments.h) and guarded by a real
// named semaphore, taken once per thread however deep the thread's lock
// calls nest (the depth is per thread and per kind).
//
// Construction: open the semaphore; take it (bounded wait); open and attach
// the kind's segment, initialising its header when no one was attached; give
// the semaphore back. Any failure leaves the transport without a block (the
// LocalConnection layer then reports its own failure), and an unused
// segment is removed again. A semaphore refused for want of a resource
// (open files, semaphores, memory) sets the status to the resource limit.

#include "net/realtime/localconnection/SharedMemoryTransport.h"
#include "platform/sharedmemory/NamedSemaphore.h"

#include <memory>

namespace realtime {

class LinuxSharedMemoryTransport final : public SharedMemoryTransport {
public:
    // 'uid' names the per-user kind's semaphore and segment (getuid() by default).
    explicit LinuxSharedMemoryTransport(platform::SemaphoreKind kind);
    LinuxSharedMemoryTransport(platform::SemaphoreKind kind, uint32_t uid);
    ~LinuxSharedMemoryTransport() override;

    int32_t lock() override;
    void unlock() override;
    uint32_t lockTime() const override { return m_lockTime; }
    // 300 ticks: five seconds.
    uint32_t staleMessageAge() const override { return kStaleMessageAge; }
    static constexpr uint32_t kStaleMessageAge = 300;

    int32_t segmentId() const { return m_segmentId; }
    const platform::NamedSemaphore* semaphore() const { return m_semaphore.get(); }

private:
    int32_t& depth() const;

    const platform::SemaphoreKind m_kind;
    void* m_attached = nullptr;
    uint32_t m_lockTime = 0;
    int32_t m_segmentId = 0;
    std::unique_ptr<platform::NamedSemaphore> m_semaphore;
};

} // namespace realtime
