#pragma once
// A chunked pool of one paint: allocations come from blocks of a fixed size
// and are given back all at once by reset(), which keeps the first block.
// Running out of memory takes the system allocator's failure path.

#include <cstddef>
#include <cstdint>

namespace render {

class RasterPool {
public:
    static constexpr size_t kDefaultBlockBytes = 16384;
    static constexpr size_t kAlign = 16;   // of every allocation

    explicit RasterPool(size_t blockBytes = kDefaultBlockBytes);
    ~RasterPool();
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    // 16-byte aligned, zero-filled. A request larger than a block gets a
    // block of its own.
    void* allocate(size_t bytes);
    // The same, the memory left as it is (for objects built in place).
    // Inline while the current block has room (the walk takes its runs one
    // at a time).
    void* allocateUninitialized(size_t bytes)
    {
        const size_t size = rounded(bytes);
        if (m_used + size <= m_capacity) {
            void* p = m_payload + m_used;
            m_used += size;
            return p;
        }
        return allocateInLaterBlock(size);
    }
    // What a request of 'bytes' takes: a multiple of kAlign, at least one.
    static constexpr size_t rounded(size_t bytes)
    {
        const size_t size = (bytes + (kAlign - 1)) & ~(kAlign - 1);
        return size ? size : kAlign;
    }
    // Keeps the first block and frees the others.
    void reset();
    // Gives everything back but keeps every block for the next use (the
    // run pool, emptied after each pixel row).
    void rewind();

    size_t blockCount() const;
    size_t blockBytes() const { return m_blockBytes; }

private:
    struct Block;
    Block* newBlock(size_t payload);
    // 'bytes' rounded up to the alignment: from the next block with room,
    // kept from before a rewind or added.
    void* allocateInLaterBlock(size_t bytes);
    void selectBlock(Block* block);

    size_t m_blockBytes;
    Block* m_first = nullptr;
    Block* m_current = nullptr;
    size_t m_used = 0;
    // The current block's payload and capacity (0 without a block).
    unsigned char* m_payload = nullptr;
    size_t m_capacity = 0;
};

} // namespace render
