#pragma once
// UTF16Buffer: a growable buffer of UTF-16 units in the system heap for
// building StringRep16 text. Units past 'count' are zero; it keeps no
// terminator of its own.

#include <cstdint>

namespace KKgc {

class StringRep16;

class UTF16Buffer {
public:
    explicit UTF16Buffer(int32_t capacity);
    ~UTF16Buffer();
    UTF16Buffer(const UTF16Buffer&) = delete;
    UTF16Buffer& operator=(const UTF16Buffer&) = delete;

    // A new zero-filled block of n units holding the first min(count, n)
    // units; a negative n ends in the size-limit stop.
    void grow(int32_t n);
    // Returns the address of the stored unit.
    uint16_t* append(uint16_t unit);
    // Return the new count.
    int32_t appendString(StringRep16* string);
    int32_t appendUnits(const uint16_t* units, int32_t n);

    const uint16_t* units() const { return m_units; }
    int32_t capacity() const { return m_capacity; }
    int32_t count() const { return m_count; }

private:
    uint16_t* m_units = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};

} // namespace KKgc
