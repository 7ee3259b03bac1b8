/*
 * Grows, shifts and releases the slots of a dense array while keeping three records of its length
 * in step: the holder's m_length, the block's guard and the block's traced count. Insertions go
 * through openGap, which gets room from ensureCapacity and shifts the tail before the new slots
 * are filled. Removals release their atoms first and correct the length last. initialize must
 * precede the element calls, because check() reads the block and the collector is found through
 * the block's page header.
 */
#include "vm/core/arrays/DenseAtomList.h"

#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/containers/ListGuard.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstring>

namespace qorex {

using KKgc::GC;

class DenseAtomBlock final : public KKgc::GCTraceableObject {
public:
    static constexpr size_t kTraceSlice = 1000;

    static DenseAtomBlock* create(GC* gc, uint32_t capacity)
    {
        // The class already holds the first slot, so only capacity - 1 more are requested; a
        // capacity of 0 counts as 1 to keep the subtraction from wrapping.
        size_t extra = size_t(std::max<uint32_t>(capacity, 1) - 1) * sizeof(Atom);
        void* memory = gc->allocExtra(sizeof(DenseAtomBlock), extra,
                                      GC::kZero | GC::kContainsPointers | GC::kExactlyTraced);
        return new (memory) DenseAtomBlock(capacity);
    }
    // Returns true while slots remain. With 2500 used, cursors 0 and 1 mark 1000 slots each, and
    // cursor 2 marks the last 500 and returns false.
    bool gcTrace(GC* gc, size_t cursor) override
    {
        size_t begin = cursor * kTraceSlice;
        size_t end = std::min<size_t>(begin + kTraceSlice, used);
        for (size_t i = begin; i < end; ++i)
            gc->markAtom(atoms[i]);
        return end < used;
    }
    // The class is not standard-layout (it has a vtable); GCC's offsetof is
    // exact for it, as there are no virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static size_t offsetOf(uint32_t index) { return offsetof(DenseAtomBlock, atoms) + size_t(index) * sizeof(Atom); }
#pragma GCC diagnostic pop

    uint32_t capacity;
    uint32_t guard = 0;   // the length's cookie twin
    uint32_t used = 0;    // slots that may hold atoms (traced)
    Atom atoms[1];

private:
    explicit DenseAtomBlock(uint32_t capacity) : capacity(std::max<uint32_t>(capacity, 1)) { guard = KKgc::guardTwin(0); }
};

namespace {

// Spare room keeps a run of appends from copying each time: 9 needed gives 9 + 2 + 4 = 15. The cap
// cannot fall below 'needed', since ensureCapacity rejects longer lengths first.
uint32_t grownCapacity(uint32_t needed)
{
    uint64_t grown = uint64_t(needed) + needed / 4 + 4;
    return uint32_t(std::min<uint64_t>(grown, DenseAtomList::kMaxLength));
}

} // namespace

DenseAtomBlock* DenseAtomList::block() const { return m_block; }
GC* DenseAtomList::gc() const { return KKgc::pageHeaderOf(m_block)->gc; }

void DenseAtomList::check() const
{
    if (KKgc::guardTwin(m_length) != m_block->guard)
        KKgc::tracedListCheckFailed();
}

// Length changes end here, because updating m_length without the guard would make the next check()
// stop the process.
void DenseAtomList::setLength(uint32_t length)
{
    m_length = length;
    m_block->guard = KKgc::guardTwin(length);
    m_block->used = length;
}

void DenseAtomList::initialize(GC* gc, const void* owner, uint32_t capacity)
{
    if (capacity > kMaxLength)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    m_owner = owner;
    DenseAtomBlock* b = DenseAtomBlock::create(gc, capacity);
    GC::writeBarrier(gc, owner, &m_block, b);
    m_length = 0;
}

void DenseAtomList::destroy()
{
    DenseAtomBlock* b = m_block;
    if (b && !KKgc::pageHeaderOf(b)->gc->isFinalizing()) {
        check();
        KKgc::releaseAtomRange(b->atoms, m_length, 0);
        GC::free(b);
    }
    m_block = nullptr;
    m_length = 0;
}

void DenseAtomList::gcTrace(GC* gc) const { gc->markPointer(m_block); }

uint32_t DenseAtomList::length() const
{
    check();
    return m_length;
}

uint32_t DenseAtomList::capacity() const { return m_block->capacity; }

Atom DenseAtomList::get(uint32_t index) const
{
    check();
    return m_block->atoms[index];
}

void DenseAtomList::set(uint32_t index, Atom value)
{
    check();
    KKgc::atomWriteBarrier(gc(), m_block, &m_block->atoms[index], value);
}

void DenseAtomList::ensureCapacity(uint32_t length)
{
    check();
    if (length > kMaxLength)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    if (length <= m_block->capacity)
        return;
    GC* collector = gc();
    DenseAtomBlock* grown = DenseAtomBlock::create(collector, grownCapacity(length));
    // The atoms move with their counts; the new block is traced from its used slots.
    std::memcpy(grown->atoms, m_block->atoms, size_t(m_length) * sizeof(Atom));
    grown->used = m_length;
    grown->guard = m_block->guard;
    DenseAtomBlock* old = m_block;
    // The counts now belong to the new block, so the old one must no longer present these slots to
    // the tracer.
    old->used = 0;
    GC::writeBarrier(collector, m_owner, &m_block, grown);
    GC::free(old);
}

// Opening 2 slots at index 1 of [a b c] moves b and c to slots 3 and 4 and sets the length to 5.
// At index == length nothing moves.
void DenseAtomList::openGap(uint32_t index, uint32_t count)
{
    uint32_t n = length();
    ensureCapacity(n + count);
    // Raised before the move, so atoms shifted beyond the old length are already within the traced
    // range.
    m_block->used = n + count;
    if (index < n)
        GC::moveSlots(gc(), m_block, DenseAtomBlock::offsetOf(index + count), DenseAtomBlock::offsetOf(index), n - index,
                      true);
    setLength(n + count);
}

void DenseAtomList::append(Atom value) { insertFill(length(), value, 1); }

void DenseAtomList::insertFill(uint32_t index, Atom value, uint32_t count)
{
    openGap(index, count);
    // For 0 the gap is left as it is, since its zeroed slots are already holes.
    if (value)
        for (uint32_t i = 0; i < count; ++i)
            KKgc::atomWriteBarrier(gc(), m_block, &m_block->atoms[index + i], value);
}

// 'values' must not point into this list's own block: openGap may free that block or shift its
// slots before they are read.
void DenseAtomList::insertAtoms(uint32_t index, const Atom* values, uint32_t count)
{
    openGap(index, count);
    for (uint32_t i = 0; i < count; ++i)
        KKgc::atomWriteBarrier(gc(), m_block, &m_block->atoms[index + i], values[i]);
}

// Removing 2 slots at index 1 of [a b c d e] releases b and c, moves the remaining 5 - 1 - 2 = 2
// atoms down to slot 1 and leaves length 3. The release comes first because the move overwrites
// those slots.
void DenseAtomList::removeRange(uint32_t index, uint32_t count)
{
    uint32_t n = length();
    KKgc::releaseAtomRange(&m_block->atoms[index], count, 0);
    GC::moveSlots(gc(), m_block, DenseAtomBlock::offsetOf(index), DenseAtomBlock::offsetOf(index + count),
                  n - index - count, true);
    setLength(n - count);
}

// The list must not be empty, or n - 1 would wrap.
Atom DenseAtomList::removeLast()
{
    uint32_t n = length();
    Atom value = m_block->atoms[n - 1];
    KKgc::clearAtomSlot(&m_block->atoms[n - 1]);
    setLength(n - 1);
    return value;
}

// Only shortens: a length at or above the current one changes nothing.
void DenseAtomList::truncate(uint32_t length)
{
    uint32_t n = this->length();
    if (length >= n)
        return;
    KKgc::releaseAtomRange(&m_block->atoms[length], n - length, 0);
    setLength(length);
}

void DenseAtomList::reverse()
{
    uint32_t n = length();
    if (n > 1)
        GC::reverseSlots(gc(), m_block, DenseAtomBlock::offsetOf(0), n);
}

} // namespace qorex
