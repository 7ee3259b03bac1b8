// Lengths and elements: the array-like operations natives use.

#include "legacy/objects/MemberIndexTable.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <cmath>
#include <string>

namespace legacy {

namespace {

// An integer value as it is, a number truncated, anything else 0.
int64_t storedLength(const ScriptAtom& value)
{
    if (value.typeCode() == ScriptAtom::kIntegerType)
        return int64_t(value.numberValue());
    if (value.typeCode() == ScriptAtom::kNumberType) {
        const double number = std::trunc(value.numberValue());
        // The clamp keeps the cast within int64_t: 2.7 gives 2, infinity gives 9.0e18, and NaN,
        // which has no integer value, gives 0.
        return std::isnan(number) ? 0 : int64_t(std::fmax(std::fmin(number, 9.0e18), -9.0e18));
    }
    return 0;
}

} // namespace

uint32_t ScriptObject::getLength()
{
    const ScriptVariable* slot = findVariable(nameValue("length"));
    if (!slot)
        return 0;
    const int32_t length = atomToInt(slot->value, ConversionRules::forVersion(version()));
    return length > 0 ? uint32_t(length) : 0;
}

// Deletes the members whose names are canonical indexes of n or more. Deletion leaves its slot in
// the array with the count unchanged, so the loop can go on by position.
void ScriptObject::deleteIndexesFrom(int64_t n)
{
    // By the slots (not by every index name below the old length), so a
    // huge old length costs no more than the members there are.
    for (uint32_t i = 0; i < m_count; ++i) {
        const ScriptString* name = m_slots[i].name;
        // The text must match too: a name such as "07" is not the element 7 and stays, whatever
        // integer it carries.
        if (name && name->hasInteger && int64_t(name->integer) >= n && name->text == std::to_string(name->integer))
            deleteVariable(ScriptAtom::interned(name));
    }
}

// Writes the length straight into its slot rather than through setVariable, so ReadOnly and
// setters are not consulted. A watcher does run, even when n equals the old length, but what it
// makes of the value is dropped.
void ScriptObject::setLength(int64_t n, bool create)
{
    const ScriptAtom lengthName = nameValue("length");
    ScriptVariable* slot = findVariable(lengthName);
    if (!slot && create) {
        ScriptAtom initial;
        initial.setNumber(heap(), double(n));
        // Made with its value: nothing changes length.
        setVariable(lengthName, initial, kHidden);
        return;
    }
    if (!slot)
        return;
    const int64_t old = storedLength(slot->value);
    ScriptAtom value;
    value.setNumber(heap(), double(n));
    if (PropertyRecord* record = (slot->attributes & ScriptVariable::kHasPropertyRecord) ? propertyRecord(slot->name) : nullptr) {
        ScriptAtom ignored = value;
        callWatcher(*record, *slot, ignored, false);
    }
    if (n == old)
        return;
    // A negative n deletes from index 0, yet is itself stored as the length.
    if (n < old && isArray())
        deleteIndexesFrom(std::max<int64_t>(n, 0));
    // Looked up again because the watcher or the deletions may have invalidated the earlier slot
    // pointer.
    if (ScriptVariable* current = findVariable(lengthName))
        store(current->value, value);
}

ScriptAtom ScriptObject::getElement(uint32_t index)
{
    // A member at or past the length reads as undefined even when it exists.
    if (index >= getLength())
        return ScriptAtom();
    const ScriptVariable* slot = findVariable(nameValue(std::to_string(index)));
    return slot ? slot->value.plain() : ScriptAtom();
}

void ScriptObject::setElement(uint32_t index, const ScriptAtom& value)
{
    const ScriptAtom name = nameValue(std::to_string(index));
    // A DontDelete member survives this, and the store then overwrites it in its old place.
    deleteVariable(name);
    setVariable(name, value, 0);
}

void ScriptObject::pushElement(const ScriptAtom& value, uint16_t options)
{
    const uint32_t length = getLength();
    setVariable(nameValue(std::to_string(length)), value, options);
    // An Array's length already followed from the store; other objects need it written, and made
    // if absent. With length 3 the value goes to "3" and the length becomes 4.
    if (!isArray())
        setLength(int64_t(length) + 1, true);
}

ScriptAtom ScriptObject::popElement()
{
    const uint32_t length = getLength();
    if (!length)
        return ScriptAtom();
    const ScriptAtom name = nameValue(std::to_string(length - 1));
    const ScriptVariable* slot = findVariable(name);
    // Copied out before the deletion, which invalidates the slot.
    const ScriptAtom last = slot ? slot->value.plain() : ScriptAtom();
    deleteVariable(name);
    if (isArray())
        setLength(int64_t(length) - 1, true);
    return last;
}

void ScriptObject::moveElement(uint32_t from, uint32_t to)
{
    const ScriptVariable* source = findVariable(nameValue(std::to_string(from)));
    const ScriptAtom value = source ? source->value.plain() : ScriptAtom();
    const ScriptAtom name = nameValue(std::to_string(to));
    // The direct move below needs an index table to update and a free slot at the end; without
    // both, delete and store, which may compact the array.
    if (!m_memberIndex || m_count >= m_capacity) {
        deleteVariable(name);
        setVariable(name, value, 0);
        return;
    }
    const int32_t target = findSlot(nameOf(name), true);
    // An absent target has no slot to vacate, and a DontDelete one must keep its slot.
    if (target < 0 || (m_slots[target].attributes & kDontDelete)) {
        setVariable(name, value, 0);
        return;
    }
    // The element moves to the end of the order without a compaction.
    if (m_slots[target].attributes & ScriptVariable::kHasPropertyRecord)
        dropPropertyRecord(name);
    const ScriptString* targetName = m_slots[target].name;
    // Read after the record is dropped, so the new slot takes the attributes as that leaves them.
    const uint16_t attributes = m_slots[target].attributes;
    m_memberIndex->remove(m_slots.get(), targetName, true);
    m_slots[target].value.release();
    m_slots[target].clear();
    ScriptVariable& moved = m_slots[m_count];
    moved.clear();
    moved.name = targetName;
    moved.attributes = attributes;
    store(moved.value, value);
    m_memberIndex->add(m_slots.get(), int32_t(m_count), true);
    ++m_count;
}

void ScriptObject::shiftElements(int32_t count)
{
    const int64_t length = getLength();
    if (!count || !length)
        return;
    if (count < 0) {
        // Widened before negation, since the lowest int32_t has no positive counterpart.
        const int64_t by = -int64_t(count);
        if (by < length) {
            // Ascending, so each source is read before it is overwritten: length 5 and count -2
            // move 2 to 0, 3 to 1 and 4 to 2, and an Array then drops 3 and 4.
            for (int64_t i = 0; i < length - by; ++i)
                moveElement(uint32_t(i + by), uint32_t(i));
        }
        if (isArray())
            setLength(std::max<int64_t>(length - by, 0), true);
        return;
    }
    // Descending for the same reason: length 3 and count 2 move 2 to 4, 1 to 3 and 0 to 2, leaving
    // 0 and 1 to be made undefined.
    for (int64_t n = length - 1; n >= 0; --n)
        moveElement(uint32_t(n), uint32_t(n + count));
    for (int32_t i = 0; i < count; ++i)
        setElement(uint32_t(i), ScriptAtom());
    if (isArray())
        setLength(length + count, true);
}

} // namespace legacy
