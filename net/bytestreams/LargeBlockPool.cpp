/*
 * Recycles big malloc blocks between queues through one mutex-guarded list. A block enters through
 * give, leaves through take and then belongs to the caller, and drain empties the list.
 */
#include "net/bytestreams/LargeBlockPool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace qnet {

namespace {

struct Pool {
    std::mutex lock;
    std::vector<LargeBlockPool::Block> blocks;
    // The sum of the sizes in 'blocks'; both change together under the lock.
    size_t bytes = 0;
};

// Made once and never destroyed: a queue may let go of its blocks while
// the process's statics are being torn down. The blocks stay reachable
// through it.
Pool& pool()
{
    static Pool* const s_pool = new Pool;
    return *s_pool;
}

} // namespace

LargeBlockPool::Block LargeBlockPool::take(size_t atLeast, size_t wanted, size_t atMost)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    const size_t none = p.blocks.size();
    size_t below = none;
    size_t above = none;
    for (size_t i = 0; i < p.blocks.size(); ++i) {
        // With 2, 4 and 6 MB asked for and kept blocks of 3 and 5 MB, 'below' is the 3 MB one and
        // wins, although 5 MB is just as near.
        const size_t size = p.blocks[i].size;
        if (size >= atLeast && size <= wanted && (below == none || size > p.blocks[below].size))
            below = i;
        else if (size > wanted && size <= atMost && (above == none || size < p.blocks[above].size))
            above = i;
    }
    const size_t best = below != none ? below : above;
    if (best == p.blocks.size())
        return {};
    const Block block = p.blocks[best];
    // The last block fills the gap, so removal shifts nothing and the list has no order.
    p.blocks[best] = p.blocks.back();
    p.blocks.pop_back();
    p.bytes -= block.size;
    return block;
}

void LargeBlockPool::give(Block block)
{
    if (!block.bytes)
        return;
    if (block.size >= kMinimumBytes) {
        Pool& p = pool();
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.bytes + block.size <= kLimitBytes) {
            p.blocks.push_back(block);
            p.bytes += block.size;
            return;
        }
    }
    // Reached with the lock already released, for small blocks and for those over the limit.
    std::free(block.bytes);
}

size_t LargeBlockPool::pooledBytes()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.bytes;
}

void LargeBlockPool::drain()
{
    std::vector<Block> blocks;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> hold(p.lock);
        // Swapping the list out keeps the lock short: the blocks are freed after it is released.
        blocks.swap(p.blocks);
        p.bytes = 0;
    }
    for (const Block& block : blocks)
        std::free(block.bytes);
}

} // namespace qnet
