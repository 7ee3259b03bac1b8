#pragma once
// What a collector knows of the sampler attached to it: the reports of new,
// freed and typed objects, and a pending word that a tick thread raises
// when samples are due. Check points test the word inline (isDue) and call
// takeDueSamples only when it is set; the word is the only state another
// thread writes.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KKgc {

class AllocationSampler {
public:
    // Type values of recordType other than a script object's dispatch table
    // (which has the low three bits clear).
    static constexpr uintptr_t kStringType = 1;
    static constexpr uintptr_t kNamespaceType = 2;
    static constexpr uintptr_t kUnknownType = 3;
    static constexpr uintptr_t kTypeTagMask = 7;

    AllocationSampler() = default;
    AllocationSampler(const AllocationSampler&) = delete;
    AllocationSampler& operator=(const AllocationSampler&) = delete;
    virtual ~AllocationSampler() = default;

    // A new object of 'size' bytes at 'object' (its constructor has not run yet).
    virtual void recordNew(const void* object, size_t size) = 0;
    // 'object' is freed, or its destructor ran: its memory may be reused.
    virtual void recordDelete(const void* object, size_t size) = 0;
    // The type of the object reported last: a tagged type value.
    virtual void recordType(const void* object, uintptr_t typeValue) = 0;
    // Takes the samples that are due at a consistent point of the call stack.
    virtual void takeDueSamples() = 0;
    // Before the collector's sweep: marks what the samples must keep alive.
    virtual void presweep() { }

    bool isDue() const { return m_pending.load(std::memory_order_relaxed) != 0; }
    // The check point: one inline test, the call only when due.
    void sampleIfDue()
    {
        if (isDue()) [[unlikely]]
            takeDueSamples();
    }
    std::atomic<int32_t>& pendingWord() { return m_pending; }

protected:
    std::atomic<int32_t> m_pending { 0 };
};

} // namespace KKgc
