/*
 * Gives script a sequentially consistent compare-and-swap and fence on memory that several workers
 * use.
 */
#include "vm/exec/workers/ConcurrentMemory.h"

#include "base/RangeCheck.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"

#include <atomic>

namespace qorex {

int32_t ConcurrentMemory::casi32(OxmCore* core, uint8_t* base, size_t size, int64_t offset, int32_t expected, int32_t newValue)
{
    constexpr uint64_t kWidth = sizeof(int32_t);
    // With a size of 10, offset 4 passes, 6 is not aligned, and 8 fails because its word would end
    // at 12.
    if (offset < 0 || offset % kWidth != 0 || !base::rangeFits(uint64_t(offset), kWidth, size))
        CoreErrors::of(core).throwErrorV(BuiltinClassId::RangeError, kInvalidRange);
    auto* word = reinterpret_cast<int32_t*>(base + offset);
    // The builtin overwrites this only on a mismatch, so it is the right result either way.
    int32_t found = expected;
    __atomic_compare_exchange_n(word, &found, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return found;
}

void ConcurrentMemory::mfence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

} // namespace qorex
