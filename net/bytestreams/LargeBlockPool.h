#pragma once
// Large heap blocks that byte queues let go of, kept for the next queue
// that grows by about as much. Their pages are already mapped, so writes
// into a reused block take no page faults and the kernel zeroes nothing:
// a second download of the same size into memory costs the copy alone.
//
// A block is kept only while the pool holds at most kLimitBytes (about one
// large download's blocks); one over that is freed. The pages stay the
// process's: the player drains the pool when the heap reports memory
// pressure.
//
// One lock guards the pool; every thread may take and give.

#include <cstddef>

namespace qnet {

class LargeBlockPool {
public:
    // The smallest block kept: below it the allocator's own free lists do
    // as well.
    static constexpr size_t kMinimumBytes = size_t(1) << 20;
    static constexpr size_t kLimitBytes = size_t(128) << 20;

    struct Block {
        void* bytes = nullptr;
        size_t size = 0;
    };

    // A kept block out of the pool: the largest of 'atLeast' to 'wanted'
    // bytes, else the smallest of more than 'wanted' up to 'atMost'; none
    // (null) when there is no such block.
    static Block take(size_t atLeast, size_t wanted, size_t atMost);
    // Keeps 'block' (made by std::malloc) or frees it: too small, or the
    // pool would pass its limit.
    static void give(Block block);
    // The bytes of the blocks kept now.
    static size_t pooledBytes();
    // Frees every kept block.
    static void drain();
};

} // namespace qnet
