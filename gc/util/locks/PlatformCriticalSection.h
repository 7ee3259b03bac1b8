#pragma once
// The player's recursive lock (PlatformCriticalSectionLock holds it for a scope). While a thread with a heap enter frame holds
// it, it sits on that frame's abort-unwind list, so an out-of-memory abort
// releases every level the thread holds. Only the holding thread's calls
// release anything: a scoped holder unwound after the abort does nothing.

#include "base/vmpi/VMPIThreads.h"
#include "gc/heap/AbortUnwindObject.h"

#include <atomic>
#include <cstdint>

namespace KKgc {

class PlatformCriticalSection final : public AbortUnwindObject {
public:
    PlatformCriticalSection();
    ~PlatformCriticalSection() override;

    // Locks, then (with a heap and a frame) counts the level and registers
    // the section with the thread's frame at the first level.
    void enter();
    // Lowers the level and unregisters at zero; does not unlock.
    void leave();

    void lock();
    bool tryLock();
    // Releases one level; nothing when the calling thread does not hold it.
    void unlock();

    // Releases every level the calling thread holds (the abort's unwind).
    void leaveAll();
    void unwind() override { leaveAll(); }

    bool isHeldByCurrentThread() const;
    uint32_t recursionCount() const { return m_recursion; }
    // Levels locked by the holding thread; read only by that thread.
    uint32_t lockDepth() const { return m_lockDepth; }

private:
    vmpi_mutex_t m_mutex;
    std::atomic<uintptr_t> m_owner { 0 };
    uint32_t m_lockDepth = 0;    // levels locked by the owner
    uint32_t m_recursion = 0;    // levels entered with a frame
};


} // namespace KKgc
