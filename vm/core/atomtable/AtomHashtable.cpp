#include "vm/core/atomtable/AtomHashtable.h"

#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/atomtable/AtomHashtableBlock.h"
#include "vm/core/atomtable/AtomHashtableLookup.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qorex {

using KKgc::GC;

namespace {

constexpr uintptr_t kFlagBits = 7;

uint32_t nextPowerOfTwo(uint32_t n) { return n <= 2 ? 2 : std::bit_ceil(n); }

} // namespace

AtomHashtableBlock* AtomHashtableBlock::create(GC* gc, uint32_t words)
{
    size_t extra = size_t(words - 1) * sizeof(Atom);
    void* memory = gc->allocExtra(sizeof(AtomHashtableBlock), extra,
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    return new (memory) AtomHashtableBlock(words);
}

bool AtomHashtableBlock::gcTrace(GC* gc, size_t cursor)
{
    size_t begin = cursor * kTraceSlice;
    size_t end = std::min<size_t>(begin + kTraceSlice, words);
    for (size_t i = begin; i < end; ++i) {
        // Keys sit at even words.
        bool key = (i & 1) == 0;
        gc->markAtom(key && dontEnumKeys ? entries[i] & ~Atom(1) : entries[i]);
    }
    return end < words;
}

void AtomHashtable::setBlock(AtomHashtableBlock* newBlock, uint32_t capacityWords, uint32_t used)
{
    // The store barrier: an owner that marking has already visited is visited
    // again, so the new block is traced.
    GC::writeBarrierHitAt(KKgc::pageHeaderOf(newBlock)->gc, this);
    m_blockWord = reinterpret_cast<uintptr_t>(newBlock) | (m_blockWord & kFlagBits);
    uint32_t log = uint32_t(std::countr_zero(capacityWords));
    m_sizeWord = used | ((log + 1) << kLogShift);
}

void AtomHashtable::initialize(GC* gc, uint32_t capacityWords, bool dontEnumSupport)
{
    uint32_t words = nextPowerOfTwo(capacityWords);
    if (words > kMaxCapacityWords)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    m_blockWord = dontEnumSupport ? kDontEnumBit : 0;
    AtomHashtableBlock* b = AtomHashtableBlock::create(gc, words);
    b->dontEnumKeys = dontEnumSupport;
    setBlock(b, words, 0);
}

void AtomHashtable::destroy()
{
    AtomHashtableBlock* b = block();
    // From a finalizer: the block dies in the same sweep and may be finalized already.
    if (b && KKgc::pageHeaderOf(b)->gc->isFinalizing())
        b = nullptr;
    if (b) {
        if (b->dontEnumKeys)
            for (uint32_t i = 0; i < b->words; i += 2)
                b->entries[i] &= ~Atom(1);
        KKgc::releaseAtomRange(b->entries, b->words, 0);
        GC::free(b);
    }
    m_blockWord = 0;
    m_sizeWord = 0;
}

void AtomHashtable::gcTrace(GC* gc) const { gc->markPointer(block()); }

Atom AtomHashtable::get(Atom key) const
{
    if (!block())
        return kUndefinedAtom;
    uint32_t i = findSlot(key);
    return entries()[i] ? entries()[i + 1] : kUndefinedAtom;
}

bool AtomHashtable::find(Atom key, Atom* value) const { return lookup(key, value); }

bool AtomHashtable::contains(Atom key) const
{
    return block() && entries()[findSlot(key)] != 0;
}

bool AtomHashtable::put(Atom key, Atom value)
{
    AtomHashtableBlock* b = block();
    uint32_t i = findSlot(key);
    bool isNew = b->entries[i] == 0;
    GC* gc = KKgc::pageHeaderOf(b)->gc;
    if (isNew) {
        KKgc::atomWriteBarrierInit(gc, b, &b->entries[i], key);
        ++m_sizeWord;
    }
    KKgc::atomWriteBarrier(gc, b, &b->entries[i + 1], value);
    return isNew;
}

bool AtomHashtable::isFull() const
{
    return (uint64_t(usedSlots()) + 1) * 5 >= uint64_t(capacityWords()) * 2;
}

void AtomHashtable::add(Atom key, Atom value)
{
    if (put(key, value) && isFull())
        grow();
}

uint32_t AtomHashtable::removeIf(bool (*dead)(Atom key, Atom value))
{
    AtomHashtableBlock* b = block();
    if (!b)
        return 0;
    uint32_t removed = 0;
    for (uint32_t i = 0; i < b->words; i += 2) {
        Atom key = b->entries[i];
        if (key == 0 || key == kUndefinedAtom || !dead(key, b->entries[i + 1]))
            continue;
        remove(b->dontEnumKeys ? key & ~Atom(1) : key);
        ++removed;
    }
    return removed;
}

void AtomHashtable::grow()
{
    AtomHashtableBlock* old = block();
    uint32_t c = capacityWords();
    // The same size when it holds deleted entries (the rehash drops them), else doubled.
    uint32_t newWords = hasDeleted() ? c : nextPowerOfTwo(c + 1);
    if (newWords > kMaxCapacityWords)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    // The pairs move: their counts move with them.
    GC* gc = KKgc::pageHeaderOf(old)->gc;
    AtomHashtableBlock* fresh = AtomHashtableBlock::create(gc, newWords);
    fresh->dontEnumKeys = old->dontEnumKeys;
    fresh->cachedIndex = old->cachedIndex;
    fresh->cachedPosition = old->cachedPosition;
    setBlock(fresh, newWords, 0);
    uint32_t live = 0;
    for (uint32_t i = 0; i < c; i += 2) {
        Atom key = old->entries[i];
        if (key == 0 || key == kUndefinedAtom)
            continue;
        uint32_t slot = findSlot(key);
        GC::writeBarrier(gc, fresh, &fresh->entries[slot], reinterpret_cast<void*>(key));
        GC::writeBarrier(gc, fresh, &fresh->entries[slot + 1], reinterpret_cast<void*>(old->entries[i + 1]));
        ++live;
    }
    fresh->cachedIndex = 0;   // positions changed
    m_sizeWord = (m_sizeWord & ~kUsedMask) | live;
    m_blockWord &= ~kHasDeleted;
    // The old block's words are not released: their references moved.
    std::memset(old->entries, 0, size_t(c) * sizeof(Atom));
    GC::free(old);
}

Atom AtomHashtable::remove(Atom key)
{
    AtomHashtableBlock* b = block();
    if (!b)
        return kUndefinedAtom;
    uint32_t i = findSlot(key);
    if (b->entries[i] == 0)
        return kUndefinedAtom;
    Atom old = b->entries[i + 1];
    if (b->dontEnumKeys)
        b->entries[i] &= ~Atom(1);
    KKgc::clearAtomSlot(&b->entries[i]);
    KKgc::clearAtomSlot(&b->entries[i + 1]);
    b->entries[i] = kUndefinedAtom;
    b->entries[i + 1] = kUndefinedAtom;
    m_blockWord |= kHasDeleted;
    b->cachedIndex = 0;
    return old;
}

bool AtomHashtable::propertyIsEnumerable(Atom key) const
{
    if (!block())
        return false;
    Atom stored = entries()[findSlot(key)];
    return stored != 0 && !((m_blockWord & kDontEnumBit) && (stored & 1));
}

void AtomHashtable::setPropertyIsEnumerable(Atom key, bool enumerable)
{
    if (!(m_blockWord & kDontEnumBit) || !block())
        return;
    Atom* e = entries();
    uint32_t i = findSlot(key);
    if (e[i] == 0)
        return;
    e[i] = enumerable ? (e[i] & ~Atom(1)) : (e[i] | 1);   // same referent: no count change
    block()->cachedIndex = 0;
}

// ---- Enumeration. ----

bool AtomHashtable::enumerableAt(uint32_t word, bool integerPass) const
{
    return isEnumerableKey(entries()[word], integerPass, marksDontEnum());
}

uint32_t AtomHashtable::positionOf(int32_t index) const
{
    uint32_t c = capacityWords();
    int32_t n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < c; i += 2)
            if (enumerableAt(i, pass == 0) && ++n == index)
                return pass == 0 ? (i | kInIntegerPass) : i;
    return c + 1;
}

int32_t AtomHashtable::next(int32_t index)
{
    AtomHashtableBlock* b = block();
    if (!b || index < 0)
        return 0;
    uint32_t c = capacityWords();
    uint32_t position;
    if (index == 0) {
        position = kInIntegerPass;   // before the first word of the integer pass
    } else {
        position = (b->cachedIndex == index) ? b->cachedPosition : positionOf(index);
        if ((position & ~kInIntegerPass) > c) {
            b->cachedIndex = 0;
            return 0;
        }
        position += 2;
    }
    bool integerPass = position & kInIntegerPass;
    uint32_t i = position & ~kInIntegerPass;
    for (;;) {
        for (; i < c; i += 2) {
            if (enumerableAt(i, integerPass)) {
                b->cachedIndex = index + 1;
                b->cachedPosition = integerPass ? (i | kInIntegerPass) : i;
                return index + 1;
            }
        }
        if (!integerPass)
            return 0;
        integerPass = false;
        i = 0;
    }
}

Atom AtomHashtable::findKey(int32_t index)
{
    AtomHashtableBlock* b = block();
    if (!b || index < 1)
        return kNullStringAtom;
    uint32_t position = b->cachedIndex == index ? b->cachedPosition : positionOf(index);
    position &= ~kInIntegerPass;
    if (position >= capacityWords())
        return kNullStringAtom;
    Atom key = b->entries[position];
    return (m_blockWord & kDontEnumBit) ? (key & ~Atom(1)) : key;
}

Atom AtomHashtable::getCached(int32_t index)
{
    AtomHashtableBlock* b = block();
    if (!b || index < 1)
        return kUndefinedAtom;
    uint32_t position = (b->cachedIndex == index ? b->cachedPosition : positionOf(index)) & ~kInIntegerPass;
    return position < capacityWords() ? b->entries[position + 1] : kUndefinedAtom;
}

const Atom* AtomHashtable::entryWords() const
{
    AtomHashtableBlock* b = block();
    return b ? b->entries : nullptr;
}

void AtomHashtable::recordEnumerationStep(int32_t index, uint32_t word, bool integerPass)
{
    AtomHashtableBlock* b = block();
    b->cachedIndex = index;
    b->cachedPosition = integerPass ? (word | kInIntegerPass) : word;
}

void AtomHashtable::removeAt(int32_t index)
{
    Atom key = findKey(index);
    if (key != kNullStringAtom)
        remove(key);
}

size_t AtomHashtable::bytesUsed() const
{
    return block() ? sizeof(AtomHashtableBlock) + size_t(capacityWords()) * sizeof(Atom) : 0;
}

} // namespace qorex
