/*
 * Keeps the word table through which equal texts resolve to one string. Lookup and insertion share
 * one probe walk, and insertion makes room before it probes, since a slot index holds only for the
 * current capacity. Deleted words keep the walks intact until a rebuild drops them. Stored strings
 * must stay flat and unchanged, because their hashes are recomputed from the text.
 */
#include "gc/util/string16/InternTable16.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/heap/GCHeap.h"
#include "gc/util/string16/StringRep16.h"

#include <new>

namespace KKgc {

namespace {

// String addresses must be multiples of 8, so the low three bits are free for the tag; entryString
// masks them off again.
uintptr_t entryWord(StringRep16* string)
{
    return reinterpret_cast<uintptr_t>(string) | (string->chars()[0] & 7);
}

StringRep16* entryString(uintptr_t word)
{
    return reinterpret_cast<StringRep16*>(word & ~uintptr_t(7));
}

bool isLive(uintptr_t word) { return word > InternTable16::kDeletedWord; }

} // namespace

InternTable16::InternTable16(GC* gc)
    : m_gc(gc)
{
    rebuild(kInitialCapacity);
}

InternTable16::~InternTable16() = default;

// The text "ab" gives 97, then 98 ^ 1552 = 1650, which starts at slot 626 of 1024. The legacy mark
// is left out because ASCII texts of either mark can be equal.
int32_t InternTable16::hash(const uint16_t* units)
{
    int32_t h = 0;
    for (; *units; ++units)
        h = int32_t(uint32_t(*units) ^ (uint32_t(h) << 4) ^ uint32_t(h >> 28));
    return h;
}

uint32_t InternTable16::probe(const uint16_t* units, int32_t hash, bool legacyEncoding, bool& found) const
{
    const uint32_t mask = m_capacity - 1;
    const uintptr_t bits = units[0] & 7;
    uint32_t index = uint32_t(hash) & mask & 0x7fffffff;
    uint32_t step = 7;
    uint32_t firstDeleted = m_capacity;
    found = false;
    // The step grows by one each time: from slot 626 the walk goes to 633, 641 and 650. It ends
    // only at an empty word or a match, so the table must never fill up.
    for (uintptr_t word; (word = m_words[index]) != kEmptyWord; index = (index + step++) & mask) {
        if (word == kDeletedWord) {
            if (firstDeleted == m_capacity)
                firstDeleted = index;
            continue;
        }
        if ((word & 7) == bits && StringRep16::compareUnits(entryString(word), units, legacyEncoding) == 0) {
            found = true;
            return index;
        }
    }
    return m_deleted && firstDeleted != m_capacity ? firstDeleted : index;
}

StringRep16* InternTable16::find(const uint16_t* units, bool legacyEncoding)
{
    bool found = false;
    uint32_t index = probe(units, hash(units), legacyEncoding, found);
    return found ? entryString(m_words[index]) : nullptr;
}

void InternTable16::insert(StringRep16* string)
{
    growIfNeeded();
    const uint16_t* units = string->chars();
    bool found = false;
    uint32_t index = probe(units, hash(units), string->legacyEncoding(), found);
    if (found)
        return;
    if (m_words[index] == kDeletedWord)
        --m_deleted;
    m_words[index] = entryWord(string);
    ++m_live;
}

void InternTable16::growIfNeeded()
{
    // With 1024 slots, 818 used words pass and 819 force a rebuild. That doubles the table for 513
    // or more live entries, and otherwise keeps the size and just clears the deleted words.
    if (uint64_t(m_capacity) * 4 >= (uint64_t(m_live) + m_deleted) * 5 + 5)
        return;
    rebuild(m_capacity < uint64_t(m_live) * 2 ? m_capacity * 2 : m_capacity);
}

void InternTable16::rebuild(uint32_t capacity)
{
    if (capacity > kMaxCapacity)
        m_gc->heap()->signalObjectTooLarge();
    std::unique_ptr<uintptr_t[]> old = std::move(m_words);
    uint32_t oldCapacity = m_capacity;
    m_words.reset(new uintptr_t[capacity]());
    m_capacity = capacity;
    m_live = 0;
    m_deleted = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (!isLive(old[i]))
            continue;
        bool found = false;
        const uint16_t* units = entryString(old[i])->chars();
        uint32_t index = probe(units, hash(units), entryString(old[i])->legacyEncoding(), found);
        m_words[index] = old[i];
        ++m_live;
    }
}

void InternTable16::forgetUnmarked()
{
    for (uint32_t i = 0; i < m_capacity; ++i) {
        if (isLive(m_words[i]) && !(*markByteOf(entryString(m_words[i])) & MarkBits::kMarked)) {
            // An empty word here would cut off entries stored further along the same walk.
            m_words[i] = kDeletedWord;
            --m_live;
            ++m_deleted;
        }
    }
}

} // namespace KKgc
