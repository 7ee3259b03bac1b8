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

void ScriptObject::deleteIndexesFrom(int64_t n)
{
    // By the slots (not by every index name below the old length), so a
    // huge old length costs no more than the members there are.
    for (uint32_t i = 0; i < m_count; ++i) {
        const ScriptString* name = m_slots[i].name;
        if (name && name->hasInteger && int64_t(name->integer) >= n && name->text == std::to_string(name->integer))
            deleteVariable(ScriptAtom::interned(name));
    }
}

void ScriptObject::setLength(int64_t n, bool create)
{
    const ScriptAtom lengthName = nameValue("length");
    ScriptVariable* slot = findVariable(lengthName);
    if (!slot && create) {
        ScriptAtom initial;
        initial.setNumber(m_heap, double(n));
        // Made with its value: nothing changes length.
        setVariable(lengthName, initial, kHidden);
        return;
    }
    if (!slot)
        return;
    const int64_t old = storedLength(slot->value);
    ScriptAtom value;
    value.setNumber(m_heap, double(n));
    if (PropertyRecord* record = (slot->attributes & ScriptVariable::kHasPropertyRecord) ? propertyRecord(slot->name) : nullptr) {
        ScriptAtom ignored = value;
        callWatcher(*record, *slot, ignored, false);
    }
    if (n == old)
        return;
    if (n < old && isArray())
        deleteIndexesFrom(std::max<int64_t>(n, 0));
    if (ScriptVariable* current = findVariable(lengthName))
        current->value = value;
}

ScriptAtom ScriptObject::getElement(uint32_t index)
{
    if (index >= getLength())
        return ScriptAtom();
    const ScriptVariable* slot = findVariable(nameValue(std::to_string(index)));
    return slot ? slot->value : ScriptAtom();
}

void ScriptObject::setElement(uint32_t index, const ScriptAtom& value)
{
    const ScriptAtom name = nameValue(std::to_string(index));
    deleteVariable(name);
    setVariable(name, value, 0);
}

void ScriptObject::pushElement(const ScriptAtom& value, uint16_t options)
{
    const uint32_t length = getLength();
    setVariable(nameValue(std::to_string(length)), value, options);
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
    const ScriptAtom last = slot ? slot->value : ScriptAtom();
    deleteVariable(name);
    if (isArray())
        setLength(int64_t(length) - 1, true);
    return last;
}

} // namespace legacy
