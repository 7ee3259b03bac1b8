// The instance natives of Array and the dense fast paths of the generic natives.

#include "vm/core/arrays/ArrayObject.h"

#include "vm/core/arrays/ArrayGenericNatives.h"


#include <algorithm>

namespace qorex {

namespace {

// 'index' counted from the end when negative, then clamped into [0, length].
uint32_t clampFromEnd(int32_t index, uint32_t length)
{
    // With length 10, index -3 gives 7, while -20 gives -10 and is clamped to 0. The sum is taken
    // in 64 bits because a length can exceed the int32_t range.
    int64_t i = index < 0 ? int64_t(length) + index : int64_t(index);
    return uint32_t(std::clamp<int64_t>(i, 0, length));
}

} // namespace

// Takes the last element off the end of the dense list, or goes through the index operations when
// the elements are in the table.
Atom ArrayObject::pop()
{
    if (m_length == 0)
        return kUndefinedAtom;
    if (m_denseStart < 0) {
        // The value must be read first, since setLength removes its table entry.
        Atom last = getUintProperty(m_length - 1);
        setLength(m_length - 1);
        return last;
    }
    Atom last = kUndefinedAtom;
    // The list can end before the length, for instance after resetIfEmpty has dropped it. The last
    // index is then a hole, so only the length shrinks and the result is undefined.
    if (m_dense.length() && denseEnd() == m_length) {
        Atom v = m_dense.removeLast();
        // m_denseUsed counts values, not slots, so popping a hole leaves it alone.
        if (v) {
            --m_denseUsed;
            last = v;
        }
        resetIfEmpty();
    }
    --m_length;
    if (m_holeFree)
        m_holeFreeLength = m_length;
    return last;
}

void ArrayObject::reserveDense(uint32_t count)
{
    // The 64-bit sum cannot wrap round to a small number and pass the limit.
    if (isSimpleDense() && uint64_t(m_length) + count <= DenseAtomList::kMaxLength)
        m_dense.ensureCapacity(m_length + count);
}

uint32_t ArrayObject::push(const Atom* values, uint32_t count)
{
    // An empty list may begin at any index. Starting it at the length avoids storing holes for the
    // indexes before it.
    if (m_denseStart >= 0 && m_dense.length() == 0)
        m_denseStart = int32_t(m_length);
    if (m_denseStart >= 0 && denseEnd() < m_length) {
        // The gap up to the length must become real holes before anything is appended. With start
        // 2, one slot, length 9 and one new value, the span is 8 slots, so 6 holes are filled in
        // and the value lands at index 9.
        uint64_t span = uint64_t(m_length) + count - uint32_t(m_denseStart);
        if (passesBulkTest(span, uint64_t(m_denseUsed) + count)) {
            m_holeFree = false;
            m_holeFreeLength = 0;
            m_dense.insertFill(m_dense.length(), 0, m_length - denseEnd());
        } else {
            convertToHash();
        }
    }
    if (m_denseStart < 0 || uint64_t(m_length) + count > 0x80000000u) {
        // m_length is read again on each turn, because storing at the length moves it up by one.
        for (uint32_t i = 0; i < count; ++i)
            setUintProperty(m_length, values[i]);
        return m_length;
    }
    if (m_denseStart > 0) {
        m_holeFree = false;
        m_holeFreeLength = 0;
    }
    m_dense.insertAtoms(m_dense.length(), values, count);
    // Every pushed atom counts as a value, so callers must not pass atom 0, which marks a hole.
    m_denseUsed += count;
    m_length += count;
    if (m_holeFree)
        m_holeFreeLength = m_length;
    return m_length;
}

uint32_t ArrayObject::unshift(const Atom* values, uint32_t count)
{
    if (count == 0)
        return m_length;
    // A list that starts above 0 would need holes stored back to index 0, so the test covers the
    // whole new length and not just the current slots.
    if (m_denseStart > 0 && !passesBulkTest(uint64_t(m_length) + count, uint64_t(m_denseUsed) + count))
        convertToHash();
    if (m_denseStart < 0 || uint64_t(m_length) + count > 0x80000000u) {
        uint32_t old = m_length;
        // Moving from the top down reads each element before its slot is overwritten. Holes are
        // moved too, by deleting at the target.
        for (uint32_t i = old; i > 0; --i) {
            uint32_t from = i - 1;
            if (hasUintProperty(from))
                setUintProperty(from + count, getUintProperty(from));
            else
                delUintProperty(from + count);
        }
        for (uint32_t i = 0; i < count; ++i)
            setUintProperty(i, values[i]);
        setLength(uint32_t(std::min<uint64_t>(uint64_t(old) + count, 0xFFFFFFFFu)));
        return m_length;
    }
    if (m_dense.length() == 0)
        m_denseStart = int32_t(m_length);
    if (m_denseStart > 0) {
        m_dense.insertFill(0, 0, uint32_t(m_denseStart));
        m_holeFree = false;
        m_holeFreeLength = 0;
        m_denseStart = 0;
    }
    // Trailing holes up to the length keep the dense part ending there.
    if (m_dense.length() < m_length)
        m_dense.insertFill(m_dense.length(), 0, m_length - m_dense.length());
    m_dense.insertAtoms(0, values, count);
    m_denseUsed += count;
    m_length += count;
    if (m_holeFree)
        m_holeFreeLength = m_length;
    return m_length;
}

void ArrayObject::insertAt(int32_t index, Atom value)
{
    uint32_t i = clampFromEnd(index, m_length);
    // An index equal to denseEnd() is accepted and appends.
    if (m_denseStart >= 0 && m_dense.length() && i >= uint32_t(m_denseStart) && i <= denseEnd()
        && denseEnd() == m_length && m_length < 0x7FFFFFFFu) {
        m_dense.insertAtoms(i - uint32_t(m_denseStart), &value, 1);
        ++m_denseUsed;
        ++m_length;
        if (m_holeFree)
            m_holeFreeLength = m_length;
        return;
    }
    uint32_t old = m_length;
    for (uint32_t k = old; k > i; --k) {
        if (hasUintProperty(k - 1))
            setUintProperty(k, getUintProperty(k - 1));
        else
            delUintProperty(k);
    }
    setUintProperty(i, value);
    setLength(old == 0xFFFFFFFFu ? old : old + 1);
}

Atom ArrayObject::removeAt(int32_t index)
{
    if (m_length == 0)
        return kUndefinedAtom;
    uint32_t i = clampFromEnd(index, m_length);
    if (m_denseStart >= 0 && i >= uint32_t(m_denseStart) && i < denseEnd() && denseEnd() == m_length) {
        uint32_t slot = i - uint32_t(m_denseStart);
        Atom v = m_dense.get(slot);
        m_dense.removeRange(slot, 1);
        // Removing a hole shortens the list but takes no value away.
        if (v)
            --m_denseUsed;
        --m_length;
        if (m_holeFree)
            m_holeFreeLength = m_length;
        resetIfEmpty();
        return v ? v : kUndefinedAtom;
    }
    // Clamping turns every index past the end into the length itself, which names no element.
    if (i >= m_length)
        return kUndefinedAtom;
    Atom v = getUintProperty(i);
    // Here the elements move down, so the walk runs upwards; the last index is then left over and
    // is deleted.
    for (uint32_t k = i + 1; k < m_length; ++k) {
        if (hasUintProperty(k))
            setUintProperty(k - 1, getUintProperty(k));
        else
            delUintProperty(k - 1);
    }
    delUintProperty(m_length - 1);
    setLengthProperty(m_length - 1);
    return v;
}

bool ArrayObject::trySpliceDense(uint32_t start, uint32_t deleteCount, const Atom* values, uint32_t insertCount)
{
    // Callers get false before anything has changed, so they can still take the general path.
    if (!isSimpleDense() || start + uint64_t(deleteCount) > m_length)
        return false;
    uint64_t newLength = uint64_t(m_length) - deleteCount + insertCount;
    if (newLength > DenseAtomList::kMaxLength)
        return false;
    uint32_t removedUsed = 0;
    // The values have to be counted before removeRange drops them. Deleting 3 slots of which one
    // is a hole lowers m_denseUsed by 2.
    for (uint32_t i = 0; i < deleteCount; ++i)
        removedUsed += m_dense.get(start + i) != 0;
    m_dense.removeRange(start, deleteCount);
    m_dense.insertAtoms(start, values, insertCount);
    m_denseUsed = m_denseUsed - removedUsed + insertCount;
    m_length = uint32_t(newLength);
    if (m_holeFree)
        m_holeFreeLength = m_length;
    resetIfEmpty();
    return true;
}

bool ArrayObject::tryReverseDense()
{
    if (!isSimpleDense())
        return false;
    // Holes change places like values, so the length and the used count stay right.
    m_dense.reverse();
    return true;
}

} // namespace qorex

namespace qorex {

uint32_t ArrayObject::push(ArrayObject* args)
{
    // The count is taken once, before the first push. Reading through getUintProperty turns a hole
    // in the arguments into undefined unless findInChain has a value for it.
    uint32_t count = args->getLength();
    for (uint32_t i = 0; i < count; ++i) {
        Atom value = args->getUintProperty(i);
        push(&value, 1);
    }
    return m_length;
}

// Goes through the generic native with this array as the receiver.
uint32_t ArrayObject::unshift(ArrayObject* args) { return array_natives::unshift(core(), atom(), args); }

} // namespace qorex
