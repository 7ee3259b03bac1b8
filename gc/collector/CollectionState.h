#pragma once
// Where one collector stands in its cycle, and how a collection is asked for.
//
// A cycle runs Idle → Marking (the incremental increments) → FinalMark (the
// roots and the stack scanned, the mark drained) → Sweeping, inside which
// Presweep (the callbacks' presweep) and Finalizing (the allocators'
// finalize) come and go → SweepDone (the postsweep callbacks and the
// policy's sweep-end signal) → Idle. A synchronous collection enters at
// Marking and sweeps at once.
//
// Marking..Finalizing are contiguous so that the write barrier's test is one
// comparison.

#include <cstdint>

namespace KKgc {

enum class CollectionState : uint8_t {
    Idle,
    SweepDone,
    Marking,
    FinalMark,
    Sweeping,
    Presweep,
    Finalizing,
};

// GC::collect's options; the default scans the native stack and is not
// charged to the allocation work that asked for it.
enum class CollectOptions : uint8_t {
    kDefault = 0,
    kSkipStackScan = 1,        // the caller's frames hold no collected pointers
    kFromCollectionWork = 2,   // the policy counts the sweep as allocation-driven
};

constexpr CollectOptions operator|(CollectOptions a, CollectOptions b)
{
    return CollectOptions(uint8_t(a) | uint8_t(b));
}

constexpr bool hasOption(CollectOptions options, CollectOptions option)
{
    return (uint8_t(options) & uint8_t(option)) != 0;
}

} // namespace KKgc
