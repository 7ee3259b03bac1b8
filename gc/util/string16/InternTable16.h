#pragma once
// InternTable16: the player's table of interned StringRep16 names, open
// addressing over words: 0 never used, 1 deleted, else the string's address
// with its low three bits set to those of the string's first unit (which
// spares most comparisons). The capacity is a power of two, 1024 at first.
//
// The table is weak: it does not keep its strings alive. Before the
// collector sweeps, forgetUnmarked turns the entry of every string the mark
// did not reach into a deleted word. Texts compare as StringRep16::compare
// does: strings of different legacy mark are equal only when neither holds a
// unit of 128 or above.

#include <cstdint>
#include <memory>

namespace KKgc {

class GC;
class StringRep16;

class InternTable16 {
public:
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr uint32_t kMaxCapacity = 0x3fffffff;
    static constexpr uintptr_t kEmptyWord = 0;
    static constexpr uintptr_t kDeletedWord = 1;

    explicit InternTable16(GC* gc);
    ~InternTable16();
    InternTable16(const InternTable16&) = delete;
    InternTable16& operator=(const InternTable16&) = delete;

    // The hash of zero-terminated units: h = c ^ (h << 4) ^ (h >> 28), the
    // right shift arithmetic on a signed 32-bit h.
    static int32_t hash(const uint16_t* units);

    // The stored string whose text equals 'units' (zero-terminated, the
    // given mark), or null.
    StringRep16* find(const uint16_t* units, bool legacyEncoding);
    // Stores 'string' (flat, not yet present); grows first when needed.
    void insert(StringRep16* string);
    // The pre-sweep step.
    void forgetUnmarked();

    uint32_t capacity() const { return m_capacity; }
    uint32_t liveCount() const { return m_live; }
    uint32_t deletedCount() const { return m_deleted; }

private:
    // The entry holding the text, else the first deleted entry passed, else
    // the empty entry that ended the probe.
    uint32_t probe(const uint16_t* units, int32_t hash, bool legacyEncoding, bool& found) const;
    void growIfNeeded();
    void rebuild(uint32_t capacity);

    GC* m_gc;
    std::unique_ptr<uintptr_t[]> m_words;
    uint32_t m_capacity = 0;
    uint32_t m_live = 0;
    uint32_t m_deleted = 0;
};

} // namespace KKgc
