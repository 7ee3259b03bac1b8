#include "vm/builtins/vector/AtomVectorList.h"

#include <algorithm>

namespace qorex {

bool AtomVectorList::readInRange(uint32_t index, Atom* out) const
{
    if (index >= m_list.length())
        return false;
    *out = m_list.get(index);
    return true;
}

bool AtomVectorList::writeInRange(uint32_t index, Atom value)
{
    if (index >= m_list.length())
        return false;
    m_list.set(index, value);
    return true;
}

void AtomVectorList::set(uint32_t index, Atom value)
{
    if (index < m_list.length())
        m_list.set(index, value);
    else
        m_list.append(value);
}

void AtomVectorList::insert(uint32_t index, Atom value)
{
    m_list.insertFill(std::min(index, m_list.length()), value, 1);
}

Atom AtomVectorList::removeAt(uint32_t index)
{
    Atom value = m_list.get(index);   // kept alive by the caller's stack
    m_list.removeRange(index, 1);
    return value;
}

void AtomVectorList::splice(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const Atom* values)
{
    m_list.removeRange(index, deleteCount);
    if (values)
        m_list.insertAtoms(index, values, insertCount);
    else if (insertCount)
        m_list.insertFill(index, kNullObjectAtom, insertCount);
}

void AtomVectorList::spliceList(uint32_t index, uint32_t insertCount, uint32_t deleteCount,
                                const AtomVectorList& source, uint32_t offset)
{
    // The new slots open behind the deleted range and are filled before
    // anything is released, so the source atoms stay held throughout, even
    // when the source is this list (its atoms from the gap on move by
    // insertCount).
    uint32_t gap = index + deleteCount;
    if (insertCount)
        m_list.insertFill(gap, kNullObjectAtom, insertCount);
    bool self = &source == this;
    for (uint32_t i = 0; i < insertCount; ++i) {
        uint32_t from = offset + i;
        if (self && from >= gap)
            from += insertCount;
        m_list.set(gap + i, source.m_list.get(from));
    }
    m_list.removeRange(index, deleteCount);
}

void AtomVectorList::setLength(uint32_t length)
{
    uint32_t n = m_list.length();
    if (length > n)
        m_list.insertFill(n, kNullObjectAtom, length - n);
    else
        m_list.truncate(length);
}

} // namespace qorex
