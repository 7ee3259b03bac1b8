/*
 * Maps atoms to atoms in one block of alternating key and value words, using a zero key for an
 * empty slot and kUndefinedAtom for a deleted one. A table either owns its block or shares a key
 * block with others; in a shared block the value words are indexes into values stored right after
 * the table's two words. Operations that change the key set or a key's flag call unshare first,
 * which gives the table a private block. add grows the table after an insertion, and enumeration
 * numbers keys from 1, caching the last position in the block.
 */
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

// The low three bits of the block pointer are free for flags, because collected objects are 8-byte
// aligned.
constexpr uintptr_t kFlagBits = 7;

// The minimum of 2 words is one key and value pair; 5 rounds up to 8.
uint32_t nextPowerOfTwo(uint32_t n) { return n <= 2 ? 2 : std::bit_ceil(n); }

} // namespace

static_assert(sizeof(AtomHashtable) == 2 * sizeof(Atom), "a sharing table's values follow its two words");

AtomHashtableBlock* AtomHashtableBlock::create(GC* gc, uint32_t words)
{
    size_t extra = size_t(words - 1) * sizeof(Atom);
    void* memory = gc->allocExtra(sizeof(AtomHashtableBlock), extra,
                                  GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced);
    return new (memory) AtomHashtableBlock(words);
}

// Bit 0 of a key may be the don't-enumerate mark and has to be cleared before marking: on an
// integer key it turns tag 6 into 7, which would be followed as a pointer to a double box.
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
    // The flags survive a change of block, but the size word below is rebuilt whole, which also
    // ends key sharing.
    m_blockWord = reinterpret_cast<uintptr_t>(newBlock) | (m_blockWord & kFlagBits);
    // The logarithm is stored plus one, so 8 words give 4 and a stored 0 remains for a table
    // without a block.
    uint32_t log = uint32_t(std::countr_zero(capacityWords));
    m_sizeWord = used | ((log + 1) << kLogShift);
}

void AtomHashtable::initialize(GC* gc, uint32_t capacityWords, bool dontEnumSupport)
{
    uint32_t words = nextPowerOfTwo(capacityWords);
    if (words > kMaxCapacityWords)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    // Set before setBlock, which carries over the flag bits it finds here.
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
    if (b && sharesKeys()) {
        // The keys are not this table's to free.
        KKgc::releaseAtomRange(sharedValues(), usedSlots(), 0);
    } else if (b) {
        // The marks are stripped first because the release reads each word's tag: a marked string
        // key, tag 2, would otherwise pass for a namespace, tag 3.
        if (b->dontEnumKeys)
            for (uint32_t i = 0; i < b->words; i += 2)
                b->entries[i] &= ~Atom(1);
        KKgc::releaseAtomRange(b->entries, b->words, 0);
        GC::free(b);
    }
    m_blockWord = 0;
    m_sizeWord = 0;
}

void AtomHashtable::gcTrace(GC* gc) const
{
    gc->markPointer(block());
    // Shared values lie inside the owner and not in the key block, so marking the block alone
    // would miss them.
    if (sharesKeys()) {
        const Atom* values = sharedValues();
        for (uint32_t i = 0, n = usedSlots(); i < n; ++i)
            gc->markAtom(values[i]);
    }
}

// ---- Shared keys. ----

AtomHashtableBlock* AtomHashtable::makeSharedKeys(GC* gc, uint32_t capacityWords, const Atom* keys, uint32_t count,
                                                  uint32_t ownerOffset, uint32_t* valueIndexes, uint32_t* distinct)
{
    // Laid out as a private table adding the keys in order would be: a
    // table of its own made from it has the same words.
    AtomHashtable layout;
    // Builds the shared block through a temporary table. Keys x, y, x give valueIndexes 0, 1, 0
    // and a distinct count of 2, as a repeated key finds its slot taken and reuses that index.
    layout.initialize(gc, capacityWords, true);
    AtomHashtableBlock* b = layout.block();
    uint32_t values = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t i = layout.findSlot(keys[k]);
        if (!b->entries[i]) {
            KKgc::atomWriteBarrierInit(gc, b, &b->entries[i], keys[k]);
            b->entries[i + 1] = makeIntegerAtom(int32_t(values++));
            ++layout.m_sizeWord;
            if (layout.isFull())
                layout.grow();
            b = layout.block();
        }
        // Looked up again because growth may have moved the key to another slot.
        valueIndexes[k] = uint32_t(integerAtomValue(b->entries[layout.findSlot(keys[k]) + 1]));
    }
    *distinct = values;
    // Growth moved the keys to a fresh block: the layout's last block holds them.
    b->ownerOffset = uint16_t(ownerOffset);
    // The temporary table lets go of the block, which now belongs to the caller.
    layout.m_blockWord = 0;
    layout.m_sizeWord = 0;
    return b;
}

// Must run before initSharedValue, which finds the collector and the owner through the key block.
// From here on gcTrace walks 'distinct' value slots, so they must already hold zeros or valid
// atoms.
void AtomHashtable::shareKeys(AtomHashtableBlock* keys, uint32_t distinct)
{
    m_blockWord = reinterpret_cast<uintptr_t>(keys) | kDontEnumBit;
    m_sizeWord = distinct | kSharedKeys | ((uint32_t(std::countr_zero(keys->words)) + 1) << kLogShift);
    // An owner that marking has already visited traces the keys again.
    KKgc::pageHeaderOf(keys)->gc->markingBarrier(owner());
}

// One offset is kept per key block, so every table sharing it must sit at the same offset within
// its owner.
const void* AtomHashtable::owner() const { return reinterpret_cast<const char*>(this) - block()->ownerOffset; }

void AtomHashtable::initSharedValue(uint32_t index, Atom value)
{
    KKgc::atomWriteBarrierInit(KKgc::pageHeaderOf(block())->gc, owner(), &sharedValues()[index], value);
}

// Keys are copied to the same word positions, so a slot index found before this call stays valid
// after it; put, remove and setPropertyIsEnumerable depend on that.
void AtomHashtable::unshare()
{
    if (!sharesKeys())
        return;
    AtomHashtableBlock* keys = block();
    GC* gc = KKgc::pageHeaderOf(keys)->gc;
    // Values and count are read before setBlock, which clears the sharing state they are derived
    // from.
    Atom* values = sharedValues();
    const uint32_t count = usedSlots();
    const uint32_t words = keys->words;
    AtomHashtableBlock* fresh = AtomHashtableBlock::create(gc, words);
    fresh->dontEnumKeys = keys->dontEnumKeys;
    setBlock(fresh, words, count);
    for (uint32_t i = 0; i < words; i += 2) {
        const Atom key = keys->entries[i];
        if (!key)
            continue;
        // The shared block keeps its own reference to the key, so this copy takes a new one,
        // unlike the value below.
        KKgc::atomWriteBarrierInit(gc, fresh, &fresh->entries[i], key);
        // The value's count moves with it.
        const Atom value = values[integerAtomValue(keys->entries[i + 1])];
        GC::writeBarrier(gc, fresh, &fresh->entries[i + 1], reinterpret_cast<void*>(value));
    }
    // Zeroed without a release, since the references now belong to the private block.
    std::memset(values, 0, size_t(count) * sizeof(Atom));
}

Atom AtomHashtable::valueAt(uint32_t word) const
{
    const Atom stored = entries()[word + 1];
    return sharesKeys() ? sharedValue(stored) : stored;
}

// A missing key and a stored undefined give the same result; contains tells them apart.
Atom AtomHashtable::get(Atom key) const
{
    if (!block())
        return kUndefinedAtom;
    uint32_t i = findSlot(key);
    return entries()[i] ? valueAt(i) : kUndefinedAtom;
}

bool AtomHashtable::find(Atom key, Atom* value) const { return lookup(key, value); }

bool AtomHashtable::contains(Atom key) const
{
    return block() && entries()[findSlot(key)] != 0;
}

// Needs an existing block and does not grow it, so add is the call that keeps room free.
// Overwriting a shared key's value goes straight to the owner's slot and keeps the sharing; only a
// new key ends it. An existing key word is not rewritten, so its don't-enumerate mark survives.
bool AtomHashtable::put(Atom key, Atom value)
{
    AtomHashtableBlock* b = block();
    uint32_t i = findSlot(key);
    bool isNew = b->entries[i] == 0;
    GC* gc = KKgc::pageHeaderOf(b)->gc;
    if (sharesKeys()) {
        if (!isNew) {
            KKgc::atomWriteBarrier(gc, owner(), &sharedValues()[integerAtomValue(b->entries[i + 1])], value);
            return false;
        }
        unshare();
        b = block();
    }
    if (isNew) {
        KKgc::atomWriteBarrierInit(gc, b, &b->entries[i], key);
        ++m_sizeWord;
    }
    KKgc::atomWriteBarrier(gc, b, &b->entries[i + 1], value);
    return isNew;
}

bool AtomHashtable::isFull() const
{
    // Full once used + 1 reaches four fifths of the pairs. With 16 words, 5 used gives 30 < 32 and
    // 6 used gives 35 >= 32, so the sixth key triggers growth. Deleted slots still count as used.
    return (uint64_t(usedSlots()) + 1) * 5 >= uint64_t(capacityWords()) * 2;
}

void AtomHashtable::add(Atom key, Atom value)
{
    if (put(key, value) && isFull())
        grow();
}

// The callback receives the key as stored, with any don't-enumerate mark. Removal neither moves
// entries nor shrinks the block, so the walk can go on from the same word.
uint32_t AtomHashtable::removeIf(bool (*dead)(Atom key, Atom value))
{
    unshare();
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
    unshare();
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
    // Only live pairs were copied, so the count drops the deleted ones it had included.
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
    // Reached only when the key exists, so removing an absent key leaves the sharing intact.
    if (sharesKeys()) {
        unshare();
        b = block();
    }
    Atom old = b->entries[i + 1];
    // Clearing the slot reads the key's tag, so the mark has to go first.
    if (b->dontEnumKeys)
        b->entries[i] &= ~Atom(1);
    KKgc::clearAtomSlot(&b->entries[i]);
    KKgc::clearAtomSlot(&b->entries[i + 1]);
    // The slot must not read as empty, because a zero key means that a lookup has missed. The used
    // count stays unchanged until grow rebuilds the table.
    b->entries[i] = kUndefinedAtom;
    b->entries[i + 1] = kUndefinedAtom;
    m_blockWord |= kHasDeleted;
    // Later keys move down by one number, so the cached pair no longer holds. Index 0 matches no
    // key and forces a recount.
    b->cachedIndex = 0;
    return old;
}

bool AtomHashtable::propertyIsEnumerable(Atom key) const
{
    if (!block())
        return false;
    Atom stored = entries()[findSlot(key)];
    // Bit 0 is a mark only in tables with don't-enumerate support; elsewhere it is part of the
    // tag, as in object keys with tag 1.
    return stored != 0 && !((m_blockWord & kDontEnumBit) && (stored & 1));
}

void AtomHashtable::setPropertyIsEnumerable(Atom key, bool enumerable)
{
    if (!(m_blockWord & kDontEnumBit) || !block())
        return;
    uint32_t i = findSlot(key);
    if (entries()[i] == 0)
        return;
    // The mark is stored in the key word itself, so writing it to a shared block would change
    // every table using those keys.
    unshare();
    Atom* e = entries();
    e[i] = enumerable ? (e[i] & ~Atom(1)) : (e[i] | 1);   // same referent: no count change
    block()->cachedIndex = 0;
}

// ---- Enumeration. ----

bool AtomHashtable::enumerableAt(uint32_t word, bool integerPass) const
{
    return isEnumerableKey(entries()[word], integerPass, marksDontEnum());
}

// Finds the index-th enumerable key by counting from the start, the integer pass before the other.
// The result carries the pass in a flag bit; c + 1 is past the end and means there is no such key.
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

// Start with 0 and pass each result back in until 0 returns. Going in sequence hits the cached
// position, while any other index costs a recount through positionOf.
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
        // Steps over the pair already returned; the pass flag stays set.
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
        // The second pass starts again at word 0, since both kinds of key are mixed in the same
        // block.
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
    // A cache miss is recounted, so the call also works for an index that next has not just
    // returned.
    uint32_t position = (b->cachedIndex == index ? b->cachedPosition : positionOf(index)) & ~kInIntegerPass;
    return position < capacityWords() ? valueAt(position) : kUndefinedAtom;
}

// These are raw words: keys may carry the don't-enumerate mark, and in a sharing table the odd
// words are value indexes rather than values.
const Atom* AtomHashtable::entryWords() const
{
    AtomHashtableBlock* b = block();
    return b ? b->entries : nullptr;
}

// Lets a caller that walks the words itself leave the position where next, findKey and getCached
// look for it. The table must have a block.
void AtomHashtable::recordEnumerationStep(int32_t index, uint32_t word, bool integerPass)
{
    AtomHashtableBlock* b = block();
    b->cachedIndex = index;
    b->cachedPosition = integerPass ? (word | kInIntegerPass) : word;
}

// Removing number 2 makes the former number 3 the new number 2, so indexes held by the caller
// shift.
void AtomHashtable::removeAt(int32_t index)
{
    Atom key = findKey(index);
    if (key != kNullStringAtom)
        remove(key);
}

size_t AtomHashtable::bytesUsed() const
{
    if (sharesKeys())
        return size_t(usedSlots()) * sizeof(Atom);   // the keys are the layout's
    return block() ? sizeof(AtomHashtableBlock) + size_t(capacityWords()) * sizeof(Atom) : 0;
}

} // namespace qorex
