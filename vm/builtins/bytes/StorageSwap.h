#pragma once
// Sets a buffer's storage aside while new contents are built in its place
// (compression and decompression). The buffer starts empty at position 0;
// the old bytes stay readable through oldBytes(). Unless commit() is called,
// the scope's end frees what was built and puts the old array, length,
// capacity, copy-on-write state, position and owner back, so that a failure
// leaves the buffer exactly as it was. Subscribers hear only of the result.

#include <cstdint>

namespace qorex {

class ByteArrayBuffer;

class StorageSwap {
public:
    explicit StorageSwap(ByteArrayBuffer& buffer);
    ~StorageSwap();
    StorageSwap(const StorageSwap&) = delete;
    StorageSwap& operator=(const StorageSwap&) = delete;

    const uint8_t* oldBytes() const { return m_array; }
    uint32_t oldLength() const { return m_length; }
    uint32_t oldCapacity() const { return m_capacity; }

    // Keeps the new contents ('length' <= the new capacity) at 'position'
    // and frees the old array.
    void commit(uint32_t length, uint32_t position);

private:
    ByteArrayBuffer& m_buffer;
    uint8_t* m_array;
    uint32_t m_length;
    uint32_t m_capacity;
    bool m_copyOnWrite;
    uint32_t m_position;
    void* m_owner;
    bool m_committed = false;
};

} // namespace qorex
