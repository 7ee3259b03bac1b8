#pragma once
// A scope for every change of a buffer's capacity or length. It records the
// storage as it was; reallocations inside it keep the old array alive, so
// that bytes of the old array can still be copied after a move. Its end
// tells the subscribers when the array or the length changed and frees a
// replaced array.

#include <cstdint>

namespace qorex {

class ByteArrayBuffer;

class ByteArrayGrower {
public:
    ByteArrayGrower(ByteArrayBuffer& buffer, uint32_t minimumCapacity);
    ~ByteArrayGrower();
    ByteArrayGrower(const ByteArrayGrower&) = delete;
    ByteArrayGrower& operator=(const ByteArrayGrower&) = delete;

    // Room for minimumCapacity bytes in private storage: twice the capacity
    // or the minimum, whichever is larger, never below 4096 (except an exact
    // request on an empty array).
    void ensureWritableCapacity(bool exact);
    // Moves the bytes to a new array of 'newCapacity' bytes (copy-on-write
    // bytes become private). MemoryError 1000 at the capacity limit or when
    // the allocation fails; nothing changes then.
    void reallocBackingStore(uint32_t newCapacity, bool exact);

private:
    uint32_t withFloor(uint32_t newCapacity, bool exact) const;

    ByteArrayBuffer& m_buffer;
    uint8_t* m_oldArray;
    uint32_t m_oldLength;
    uint32_t m_oldCapacity;
    bool m_oldWasCopyOnWrite;
    uint32_t m_minimumCapacity;
};

} // namespace qorex
