#pragma once
// Guarded integers: a 32-bit value kept twice, plainly and XORed with the
// process-wide list cookie. Every read compares the two; a mismatch (an
// overwritten value or twin) stops the process at once, without output or
// unwinding. The comparison is made even when the cookie is 0.

#include "gc/heap/GCHeap.h"

#include <cstdint>

namespace KKgc {

// The cookie of the current heap; set only while no list exists.
inline uint32_t listCookie() { return GCHeap::listGuardCookie(); }

// Stops the process: a guarded value and its twin disagree.
[[noreturn]] void cookieCheckFailed();
[[noreturn]] void tracedListCheckFailed();
[[noreturn]] void dataListCheckFailed();

inline uint32_t guardTwin(uint32_t value) { return value ^ listCookie(); }

class GuardedUint32 {
public:
    explicit GuardedUint32(uint32_t value = 0) { set(value); }

    uint32_t get() const
    {
        if (guardTwin(m_value) != m_twin)
            cookieCheckFailed();
        return m_value;
    }
    // Every store writes both words.
    void set(uint32_t value)
    {
        m_value = value;
        m_twin = guardTwin(value);
    }

private:
    uint32_t m_value;
    uint32_t m_twin;
};

// Limits shared by every list kind.
namespace ListLimits {
constexpr uint32_t kMinCapacity = 4;
constexpr uint32_t kMaxLength = 0x7ffffff;
constexpr uint32_t kMaxInitialItems = 0x40000000;
constexpr uint32_t kMaxInitialDoubles = 0x20000000;
constexpr uint32_t kTraceSliceItems = 500;
} // namespace ListLimits

[[noreturn]] void listTooLarge();
// needed + needed / 4, or the too-large abort when that does not fit in 32 bits.
uint32_t listGrowthFor(uint32_t needed);
// 'length' + 'extra', the capacity a list needs before storing 'extra' items
// past 'length'. Refused before any allocation: no list may pass the length
// limit.
inline uint32_t listNeeded(uint32_t length, uint32_t extra)
{
    uint64_t sum = uint64_t(length) + extra;
    if (sum > ListLimits::kMaxLength)
        listTooLarge();
    return uint32_t(sum);
}

} // namespace KKgc
