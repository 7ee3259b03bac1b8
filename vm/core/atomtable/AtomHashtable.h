#pragma once
// A map from atoms to atoms in two words embedded in its owner, over one
// traced collected block of interleaved {key, value} words. Open
// addressing: slot i = (key >> 2) & (c - 1) at an even word, then steps of
// 16, 18, 20, ... words. An empty key is 0; a tombstone is undefined in key
// and value, never reused, dropped by the next growth. With kDontEnumBit,
// bit 0 of a stored key marks it not enumerable and probes ignore it.
//
// Word 0: block address | kDontEnumBit | kHasDeleted | kHasEnumCache.
// Word 1: used slots (live + tombstones) in bits 0-25, kSharedKeys in bit
// 26, log2(capacity) + 1 in bits 27-31 (0: no block).
//
// Enumeration indexes (1-based) list integer keys first, then the other
// enumerable keys, each group in block order. Every store goes through the
// atom write barrier with the block as container; the block traces the
// atoms. The last enumeration step is cached in the block.
//
// Shared keys: tables made alike (the rows of one query) may share one
// immutable block of keys whose value words hold value indexes; each such
// table keeps only its values, in one word a key right after its own two
// words in its owner (word 1 has kSharedKeys). Reads, stores over a present
// key's value and enumeration work on it in place; any other change (a new
// key, a removal, an enumerability change, growth) first gives the table a
// private block with the same words (copy on write), so its entries and
// their enumeration order are the same either way. The owner traces the
// values through gcTrace and releases them through destroy.

#include "vm/core/atoms/Atom.h"

#include <cstddef>
#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class AtomHashtableBlock;

class AtomHashtable {
public:
    static constexpr uintptr_t kDontEnumBit = 0x1;
    static constexpr uintptr_t kHasDeleted = 0x2;
    static constexpr uintptr_t kHasEnumCache = 0x4;
    static constexpr uint32_t kMaxCapacityWords = 0x8000000;

    AtomHashtable() = default;
    AtomHashtable(const AtomHashtable&) = delete;
    AtomHashtable& operator=(const AtomHashtable&) = delete;

    // A block of nextPowerOfTwo(capacityWords) words, at least 2.
    void initialize(KKgc::GC* gc, uint32_t capacityWords, bool dontEnumSupport = false);
    // Releases the atoms and frees the block. From a finalizer (the block
    // dying in the same sweep) it only forgets the block.
    void destroy();

    Atom get(Atom key) const;
    // One probe: the value stored under 'key' into 'value'; false when absent.
    bool find(Atom key, Atom* value) const;
    // find, inline (AtomHashtableLookup.h).
    bool lookup(Atom key, Atom* value) const;
    // The word holding the value of 'key', null when absent. 'hint' is the
    // key's word to try first, set to where a probe found it.
    Atom* valueWord(Atom key, uint32_t& hint) const;
    bool put(Atom key, Atom value);   // true when the key was new
    void add(Atom key, Atom value);   // put, then grow when 80 % of the slots are used
    // add for a table with a block, the store over a present key's value
    // inline when neither value is counted; false, storing nothing, without
    // a block. 'hint' as for valueWord (AtomHashtableLookup.h).
    bool store(Atom key, Atom value, uint32_t& hint);
    // ---- Shared keys. ----
    // A block of 'count' keys (normalized, distinct or not) for tables of
    // 'capacityWords' words at 'ownerOffset' (at most 0xFFFF) in their
    // owners, with the not-enumerable mark. valueIndexes[k] receives the
    // value index of keys[k] (a repeated key shares its first index);
    // '*distinct' the number of values a sharing table keeps.
    static AtomHashtableBlock* makeSharedKeys(KKgc::GC* gc, uint32_t capacityWords, const Atom* keys, uint32_t count,
                                              uint32_t ownerOffset, uint32_t* valueIndexes, uint32_t* distinct);
    // For a table without a block at the block's offset in an owner that
    // holds 'distinct' zeroed words after it: every value undefined until
    // set (initSharedValue).
    void shareKeys(AtomHashtableBlock* keys, uint32_t distinct);
    bool sharesKeys() const { return m_sizeWord & kSharedKeys; }
    // The first store of value 'index' of a table sharing its keys.
    void initSharedValue(uint32_t index, Atom value);
    // Gives a table sharing its keys a private block (the copy on write).
    void unshare();
    // The value of the entry whose key is at 'word' of entryWords().
    Atom valueAt(uint32_t word) const;

    // For owners that act before growing: isFull() after a new key means add would grow.
    bool isFull() const;
    void grow();                      // in place when there are tombstones, else doubling
    // Tombstones every live entry for which dead(key, value) holds; the count of them.
    uint32_t removeIf(bool (*dead)(Atom key, Atom value));
    Atom remove(Atom key);            // the old value, or undefined
    bool contains(Atom key) const;
    bool propertyIsEnumerable(Atom key) const;
    void setPropertyIsEnumerable(Atom key, bool enumerable);

    // Enumeration: next index after 'index' (0 starts), 0 at the end.
    int32_t next(int32_t index);
    Atom findKey(int32_t index);      // kNullStringAtom when out of range
    Atom getCached(int32_t index);    // undefined when out of range
    void removeAt(int32_t index);
    // For readers that walk the entries themselves in enumeration order and
    // may hand over to next() midway: the {key, value} words
    // (capacityWords() of them; null when there is no block), whether bit 0
    // of a key marks it not enumerable, and the step next() records when it
    // reaches 'word' as enumeration index 'index' (in the integer-key pass or
    // the other one), so that next(index) goes on from there.
    // The values of such entries: valueAt(word), not the word after the key.
    const Atom* entryWords() const;
    bool marksDontEnum() const { return m_blockWord & kDontEnumBit; }
    // Whether next() stops at an entry with 'key' in the pass named: integer
    // keys in the first pass, the other live keys in the second, except those
    // marked not enumerable (bit 0, in a table that marks them).
    static bool isEnumerableKey(Atom key, bool integerPass, bool dontEnum)
    {
        if (integerPass)
            return isIntegerAtom(key);
        return key != 0 && key != kUndefinedAtom && !isIntegerAtom(key) && !(dontEnum && (key & 1));
    }
    void recordEnumerationStep(int32_t index, uint32_t word, bool integerPass);

    uint32_t capacityWords() const { return m_sizeWord >> kLogShift ? uint32_t(1) << ((m_sizeWord >> kLogShift) - 1) : 0; }
    uint32_t usedSlots() const { return m_sizeWord & kUsedMask; }
    bool hasDeleted() const { return m_blockWord & kHasDeleted; }
    size_t bytesUsed() const;

    // For the owner's tracer: marks the block.
    void gcTrace(KKgc::GC* gc) const;

private:
    static constexpr uint32_t kUsedMask = 0x03FFFFFF;
    static constexpr uint32_t kSharedKeys = 0x04000000;
    static constexpr uint32_t kLogShift = 27;
    static constexpr uint32_t kInIntegerPass = 0x80000000;

    AtomHashtableBlock* block() const;
    Atom* entries() const;
    // Shared keys: the values after the table, their owner, the value of a
    // value word holding an index.
    Atom* sharedValues() const { return reinterpret_cast<Atom*>(const_cast<AtomHashtable*>(this) + 1); }
    const void* owner() const;
    Atom sharedValue(Atom indexWord) const { return sharedValues()[integerAtomValue(indexWord)]; }
    uint32_t findSlot(Atom key) const;
    void setBlock(AtomHashtableBlock* block, uint32_t capacityWords, uint32_t used);
    uint32_t positionOf(int32_t index) const;   // the word of an enumeration index, or capacity + 1
    bool enumerableAt(uint32_t word, bool integerPass) const;

    uintptr_t m_blockWord = 0;
    uint32_t m_sizeWord = 0;
};

} // namespace qorex
