#pragma once
// A growable set of bits in plain memory: four words inline, a separate
// block once more are needed. Growth doubles until the bit fits.

#include <cstdint>

namespace qorex {

class BitSet {
public:
    static constexpr int32_t kInlineWords = 4;
    static constexpr int32_t kMaxWords = 0x3FFFFFFF;

    BitSet() = default;
    virtual ~BitSet();
    BitSet(const BitSet&) = delete;
    BitSet& operator=(const BitSet&) = delete;

    void set(uint32_t bit);
    void clear(uint32_t bit);
    // Clears every bit (the capacity stays).
    void clearAll();
    bool get(uint32_t bit) const;
    // Reallocates to 'words' words (copying, zeroing the new ones).
    void grow(int32_t words);

    int32_t capacity() const { return m_capacity; }

private:
    uint32_t* words() { return m_capacity > kInlineWords ? m_block : m_inline; }
    const uint32_t* words() const { return m_capacity > kInlineWords ? m_block : m_inline; }

    int32_t m_capacity = kInlineWords;
    union {
        uint32_t m_inline[kInlineWords] = {};
        uint32_t* m_block;
    };
};

} // namespace qorex
