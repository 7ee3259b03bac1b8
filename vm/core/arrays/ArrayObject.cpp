// Array storage: construction, tracing, density switching, index and
// length operations, enumeration.

#include "vm/core/arrays/ArrayObject.h"

#include "gc/collector/GC.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

using KKgc::GC;

ArrayObject* ArrayObject::create(GC* gc, DispatchTable* vtable, OxmObject* delegate, uint32_t capacity)
{
    // The object is constructed in place, in memory obtained for exactly its own size; the
    // elements live in a separate block owned by m_dense.
    return new (allocate(gc, vtable, sizeof(ArrayObject))) ArrayObject(vtable, delegate, capacity);
}

ArrayObject* ArrayObject::createFromAtoms(GC* gc, DispatchTable* vtable, OxmObject* delegate, const Atom* values,
                                          uint32_t count)
{
    ArrayObject* a = create(gc, vtable, delegate, count);
    // A type that cannot hold indexes gets an empty array, and the values are dropped.
    if (a->m_denseStart < 0)
        return a;
    a->m_dense.insertAtoms(0, values, count);
    // Correct only if no atom in 'values' is 0, since each one is counted as a value and the array
    // stays marked hole-free.
    a->m_length = a->m_denseUsed = a->m_holeFreeLength = count;
    return a;
}

ArrayObject::ArrayObject(DispatchTable* vtable, OxmObject* delegate, uint32_t capacity)
    : OxmObject(vtable, delegate)
{
    // Only a dynamic type can store index properties. For others the start stays at kNoIndexes,
    // which makes index writes throw and length writes do nothing.
    m_denseStart = isDynamic() ? 0 : kNoIndexes;
    m_dense.initialize(gc(), this, capacity);
    // Set last, because bytesUsed reads the capacity of m_dense only once this is set.
    m_constructed = 1;
}

ArrayObject::~ArrayObject() { m_dense.destroy(); }

bool ArrayObject::gcTrace(GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    m_dense.gcTrace(gc);
    return false;   // the dense block traces its atoms in slices
}

uint64_t ArrayObject::bytesUsed() const
{
    if (!m_constructed)
        return 0;
    // Counts the capacity and not the length, so reserved but unfilled slots are included.
    return OxmObject::bytesUsed() + uint64_t(m_dense.capacity()) * sizeof(Atom);
}

// ---- Switching. ----

void ArrayObject::convertToHash()
{
    // Also leaves kNoIndexes as it is, so callers need not check the state first.
    if (m_denseStart < 0)
        return;
    uint32_t n = m_dense.length();
    uint32_t start = uint32_t(m_denseStart);
    m_denseStart = kNoDense;
    // Slot i stands for index start + i: with start 5, slot 2 goes under key 7. Holes get no
    // entry, and the length is not touched.
    for (uint32_t i = 0; i < n; ++i) {
        if (Atom v = m_dense.get(i))
            dynamicPropertyTable()->add(tableKey(start + i), v);
    }
    m_dense.truncate(0);
    m_denseUsed = 0;
    m_holeFree = false;
    m_holeFreeLength = 0;
}

// Drops a list that holds nothing but holes. The length stays, so the list may end before it until
// a later push, unshift or store fills the gap.
void ArrayObject::resetIfEmpty()
{
    if (m_denseUsed == 0) {
        m_dense.truncate(0);
        m_denseStart = 0;
    }
}

void ArrayObject::setDense(uint32_t i, Atom value)
{
    // Only filling a hole adds to the count; overwriting a value does not. The hole-free mark is
    // not restored when the last hole is filled.
    if (!m_dense.get(i))
        ++m_denseUsed;
    m_dense.set(i, value);
}

// ---- Names. ----

bool ArrayObject::indexOfName(Atom name, uint32_t* index)
{
    if (isIntegerAtom(name)) {
        int32_t v = integerAtomValue(name);
        // A negative integer is no index and is handled as an ordinary property name.
        if (v < 0)
            return false;
        *index = uint32_t(v);
        return true;
    }
    return isStringAtom(name) && String::parseIndex(atomPointer<String>(name), *index);
}

bool ArrayObject::isLengthName(Atom name) const
{
    if (!isStringAtom(name))
        return false;
    String* length = core()->strings().constantString(ConstantString::Length);
    String* s = atomPointer<String>(name);
    // The pointer comparison settles the interned case quickly; equals catches a string of the
    // same content at another address.
    return s == length || String::equals(s, length);
}

Atom ArrayObject::getAtomProperty(Atom name)
{
    uint32_t index;
    // Index names are tried first, then the length, and only then the ordinary properties; the
    // setter and deletion keep the same order.
    if (indexOfName(name, &index))
        return getUintProperty(index);
    if (isLengthName(name))
        return core()->uintToAtom(m_length);
    return OxmObject::getAtomProperty(name);
}

void ArrayObject::setAtomProperty(Atom name, Atom value)
{
    uint32_t index;
    if (indexOfName(name, &index))
        return setUintProperty(index, value);
    if (isLengthName(name))
        return setLength(core()->atomToUint32(value));
    OxmObject::setAtomProperty(name, value);
}

bool ArrayObject::deleteAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, &index))
        return delUintProperty(index);
    // The length cannot be deleted.
    if (isLengthName(name))
        return false;
    return OxmObject::deleteAtomProperty(name);
}

bool ArrayObject::hasAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, &index))
        return hasUintProperty(index);
    return OxmObject::hasAtomProperty(name);
}

bool ArrayObject::getAtomPropertyIsEnumerable(Atom name)
{
    uint32_t index;
    if (indexOfName(name, &index))
        return hasUintProperty(index);
    return OxmObject::getAtomPropertyIsEnumerable(name);
}

// With a dense part the table holds no index: index reads never touch (or make) it.
bool ArrayObject::getOwnDynamicProperty(Atom key, Atom* value)
{
    uint32_t index;
    if (m_denseStart >= 0 && indexOfName(key, &index)) {
        // A hole counts as not found, just like an index outside the list.
        Atom v = index >= uint32_t(m_denseStart) && index < denseEnd() ? m_dense.get(index - uint32_t(m_denseStart)) : 0;
        if (!v)
            return false;
        *value = v;
        return true;
    }
    return OxmObject::getOwnDynamicProperty(key, value);
}

// ---- By index. ----

// The table key of an index: its integer atom below 2^28, else its interned decimal string.
Atom ArrayObject::tableKey(uint32_t index) const
{
    // Each index must have exactly one key form, or a value stored under one form would be missed
    // by a lookup under the other.
    if (index < kIntAtomUnsignedLimit)
        return makeIntegerAtom(int32_t(index));
    return Atom(core()->strings().internUint32(index)) | AtomTag::kString;
}

Atom ArrayObject::getUintProperty(uint32_t index)
{
    // A hole does not settle the read: like an index outside the list, it is passed on to
    // findInChain.
    if (m_denseStart >= 0 && index >= uint32_t(m_denseStart) && index < denseEnd()) {
        if (Atom v = m_dense.get(index - uint32_t(m_denseStart)))
            return v;
    }
    Atom value = kUndefinedAtom;
    return findInChain(this, tableKey(index), &value) ? value : kUndefinedAtom;
}

void ArrayObject::setUintProperty(uint32_t i, Atom value)
{
    // Inside the dense part.
    if (m_denseStart >= 0 && i >= uint32_t(m_denseStart) && i < denseEnd())
        return setDense(i - uint32_t(m_denseStart), value);
    // Beyond dense reach, or no dense part.
    if (i >= 0x80000000u || m_denseStart < 0) {
        // Only kNoIndexes lies below kNoDense. The error comes before the length or the table
        // changes.
        if (m_denseStart < kNoDense)
            throwCannotCreate(core()->uintToAtom(i));
        // For 0xFFFFFFFF, i + 1 would wrap to 0, so that value is stored in the table without
        // counting towards the length.
        if (i != 0xFFFFFFFFu && i >= m_length)
            m_length = i + 1;
        // Does nothing if the table is already in use. Indexes from 2^31 up force the switch
        // because m_denseStart is an int32_t.
        convertToHash();
        return dynamicPropertyTable()->add(tableKey(i), value);
    }
    // The length.
    if (i >= m_length)
        m_length = i + 1;
    uint32_t start = uint32_t(m_denseStart);
    uint32_t n = m_dense.length();
    // Appending at the dense end.
    if (n && i == start + n) {
        m_dense.append(value);
        ++m_denseUsed;
        if (m_holeFree)
            m_holeFreeLength = m_dense.length();
        return;
    }
    // Empty dense part.
    if (n == 0) {
        // A first store at index 1000 takes a single slot with start 1000. The indexes before it
        // are missing, so the array is no longer hole-free.
        m_denseStart = int32_t(i);
        m_dense.append(value);
        ++m_denseUsed;
        if (i != 0) {
            m_holeFree = false;
            m_holeFreeLength = 0;
        } else if (m_holeFree) {
            m_holeFreeLength = 1;
        }
        return;
    }
    if (i < start) {
        // Below the dense part: holes in front.
        uint32_t span = start + n - i;
        // With 10 used slots the limit is 4 * 10 + 8 = 48: a span of 48 stays dense and 49 goes to
        // the table.
        if (passesStoreTest(span, m_denseUsed)) {
            m_holeFree = false;
            m_holeFreeLength = 0;
            // The new slots include the one for i itself, which setDense then fills and counts.
            m_dense.insertFill(0, 0, start - i);
            m_denseStart = int32_t(i);
            return setDense(0, value);
        }
    } else {
        // Beyond the dense end: holes up to i.
        m_holeFree = false;
        m_holeFreeLength = 0;
        uint32_t span = i - start + 1;
        if (passesStoreTest(span, m_denseUsed)) {
            // With start 0, 3 slots and i = 5, two holes go in at 3 and 4 and the value is
            // appended at 5.
            m_dense.insertFill(n, 0, i - start - n);
            m_dense.append(value);
            ++m_denseUsed;
            return;
        }
    }
    // Too sparse.
    convertToHash();
    dynamicPropertyTable()->add(tableKey(i), value);
}

bool ArrayObject::delUintProperty(uint32_t index)
{
    if (m_denseStart >= 0 && index >= uint32_t(m_denseStart) && index < denseEnd()) {
        uint32_t slot = index - uint32_t(m_denseStart);
        if (m_dense.get(slot)) {
            m_dense.set(slot, 0);
            --m_denseUsed;
            m_holeFree = false;
            m_holeFreeLength = 0;
            // This comes before the density test so that an emptied list has length 0 and passes.
            // Otherwise, with 100 slots, 24 values are still enough (4 * 24 + 4 = 100) and 23
            // switch to the table.
            resetIfEmpty();
            if (!passesBulkTest(m_dense.length(), m_denseUsed))
                convertToHash();
        }
        return true;
    }
    // While a dense part exists the table holds no index, so there is nothing to remove.
    if (m_denseStart >= 0)
        return true;
    dynamicPropertyTable()->remove(tableKey(index));
    return true;
}

bool ArrayObject::hasUintProperty(uint32_t index)
{
    // Tells only whether this array itself holds the index; unlike getUintProperty it does not go
    // on to findInChain.
    if (m_denseStart >= 0)
        return index >= uint32_t(m_denseStart) && index < denseEnd() && m_dense.get(index - uint32_t(m_denseStart));
    return dynamicPropertyTable()->contains(tableKey(index));
}

// ---- Length. ----

// Every table key that names an index at or above 'from'.
void ArrayObject::removeIndexesFrom(uint32_t from)
{
    AtomHashtable* table = dynamicPropertyTable();
    for (int32_t i = table->next(0); i; i = table->next(i)) {
        Atom key = table->findKey(i);
        uint32_t index;
        // Names that are no index stay in the table whatever the new length is.
        if (indexOfName(key, &index) && index >= from)
            table->remove(key);
    }
}

void ArrayObject::setLength(uint32_t n)
{
    if (m_denseStart < kNoDense)
        return;
    if (m_denseStart >= 0 && n < m_length) {
        uint32_t start = uint32_t(m_denseStart);
        if (start < n) {
            if (n - start < m_dense.length()) {
                m_dense.truncate(n - start);
                // The cut slots may have been values or holes, so the remaining ones are counted
                // afresh. With start 2 and n = 6, 4 slots remain.
                m_denseUsed = 0;
                for (uint32_t i = 0; i < m_dense.length(); ++i)
                    m_denseUsed += m_dense.get(i) != 0;
            }
            if (m_holeFree)
                m_holeFreeLength = n;
        } else {
            // The new length ends at or before the first dense index, so no slot survives.
            m_dense.truncate(0);
            m_denseStart = 0;
            m_denseUsed = 0;
            m_holeFreeLength = 0;
        }
    } else if (m_denseStart >= 0 && n > m_length) {
        m_holeFree = false;
        m_holeFreeLength = 0;
        // Growing fills holes up to the new length if that is dense enough. An empty array set to
        // 20 gets 20 holes; set to 1000 it goes to the table, as 4 * 0 + 4 is below 1000.
        uint64_t m = uint64_t(n) - uint32_t(m_denseStart);
        if (!passesBulkTest(m, m_denseUsed))
            convertToHash();
        else
            m_dense.insertFill(m_dense.length(), 0, uint32_t(m) - m_dense.length());
    } else if (m_denseStart == kNoDense && n < m_length) {
        // Growing in table mode needs no work beyond storing the length.
        removeIndexesFrom(n);
    }
    m_length = n;
}

// ---- Enumeration: the dense values first, then the table. ----

int32_t ArrayObject::nextNameIndex(int32_t index)
{
    // Positions count from 1, and 0 means start or end. For the slots value, hole, value the walk
    // gives 1, then 3; the table's positions follow, shifted up by the dense length n.
    uint32_t n = denseLength();
    for (uint32_t i = uint32_t(index); i < n; ++i) {
        if (m_dense.get(i))
            return int32_t(i + 1);
    }
    int32_t base = OxmObject::nextNameIndex(index > int32_t(n) ? index - int32_t(n) : 0);
    return base ? base + int32_t(n) : 0;
}

Atom ArrayObject::nextName(int32_t index)
{
    uint32_t n = denseLength();
    if (index >= 1 && uint32_t(index) <= n)
        return core()->uintToAtom(uint32_t(m_denseStart) + uint32_t(index) - 1);
    return OxmObject::nextName(index - int32_t(n));
}

Atom ArrayObject::nextValue(int32_t index)
{
    uint32_t n = denseLength();
    if (index >= 1 && uint32_t(index) <= n) {
        Atom v = m_dense.get(uint32_t(index) - 1);
        // The slot may have become a hole since its position was handed out.
        return v ? v : kUndefinedAtom;
    }
    return OxmObject::nextValue(index - int32_t(n));
}

} // namespace qorex
