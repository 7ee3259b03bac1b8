/*
 * Hands out memory from a linked list of blocks by advancing an offset in the current one. The
 * inline fast path serves a request that fits; otherwise allocateInLaterBlock moves along the list
 * or extends it. Both rewind and reset return to the first block, so earlier allocations must no
 * longer be in use.
 */
#include "render/raster/primitives/RasterPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace render {

struct RasterPool::Block {
    Block* next;
    size_t capacity;
    alignas(16) unsigned char payload[1];
};

RasterPool::RasterPool(size_t blockBytes)
    : m_blockBytes(rounded(blockBytes))
{
}

RasterPool::~RasterPool()
{
    for (Block* b = m_first; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

RasterPool::Block* RasterPool::newBlock(size_t payload)
{
    // Header and payload share one allocation; offsetof leaves out the placeholder byte and the
    // padding that sizeof would count.
    void* memory = std::malloc(offsetof(Block, payload) + payload);
    if (!memory)
        throw std::bad_alloc();
    Block* b = static_cast<Block*>(memory);
    b->next = nullptr;
    b->capacity = payload;
    return b;
}

void* RasterPool::allocate(size_t bytes)
{
    void* p = allocateUninitialized(bytes);
    std::memset(p, 0, rounded(bytes));
    return p;
}

// Keeps the cached payload and capacity in step with m_current. With no block the capacity is 0,
// which sends the next request to the slow path.
void RasterPool::selectBlock(Block* block)
{
    m_current = block;
    m_used = 0;
    m_payload = block ? block->payload : nullptr;
    m_capacity = block ? block->capacity : 0;
}

void* RasterPool::allocateInLaterBlock(size_t bytes)
{
    // Walk on to a later block (kept from before a reset) or add one.
    while (!m_current || m_used + bytes > m_current->capacity) {
        if (m_current && m_current->next) {
            selectBlock(m_current->next);
            continue;
        }
        // With 16384-byte blocks, a request for 40000 gets a block of 40000, so the loop ends
        // after adding it.
        Block* b = newBlock(std::max(bytes, m_blockBytes));
        if (m_current)
            m_current->next = b;
        else
            m_first = b;
        selectBlock(b);
    }
    void* p = m_current->payload + m_used;
    m_used += bytes;
    return p;
}

void RasterPool::rewind() { selectBlock(m_first); }

void RasterPool::reset()
{
    // Keep the first block; later ones go back to the system.
    if (!m_first)
        return;
    for (Block* b = m_first->next; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
    m_first->next = nullptr;
    selectBlock(m_first);
}

size_t RasterPool::blockCount() const
{
    size_t n = 0;
    for (Block* b = m_first; b; b = b->next)
        ++n;
    return n;
}

} // namespace render
