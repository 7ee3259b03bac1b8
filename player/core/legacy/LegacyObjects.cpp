/*
 * Carries values between C++ LegacyValue and the engine's ScriptAtom, over one ScriptHeap that the
 * store owns. Calls that take a value pass it through toAtom and let the engine's own conversion
 * or member code work on the result; a member read comes back through fromAtom. Storing a number
 * or a string takes the heap, which ties toAtom to a store.
 */
#include "player/core/legacy/LegacyObjects.h"

#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/ScriptHeap.h"

namespace coreplayer {

LegacyObjectStore::LegacyObjectStore()
    : m_heap(std::make_unique<legacy::ScriptHeap>())
{
}

LegacyObjectStore::~LegacyObjectStore() = default;

LegacyObject* LegacyObjectStore::makeObject()
{
    return m_heap->makeObject();
}

LegacyObject* LegacyObjectStore::makeArray()
{
    return m_heap->makeArray();
}

LegacyValue LegacyObjectStore::getMember(const LegacyObject* object, std::string_view name)
{
    // A read changes nothing of the object, though a native property's
    // getter is handed the object itself.
    return object ? fromAtom(const_cast<LegacyObject*>(object)->getMember(name)) : LegacyValue();
}

void LegacyObjectStore::setMember(LegacyObject* object, std::string_view name, LegacyValue value)
{
    // A null object makes the write a no-op, in step with getMember, which then answers undefined.
    if (object)
        object->setMemberByName(intern(name), toAtom(value));
}

std::string_view LegacyObjectStore::intern(std::string_view name)
{
    return m_heap->intern(name)->text;
}

bool LegacyObjectStore::toBoolean(const LegacyValue& value)
{
    return legacy::atomToBoolean(toAtom(value));
}

double LegacyObjectStore::toNumber(const LegacyValue& value)
{
    return legacy::atomToNumberCoerced(toAtom(value));
}

std::string LegacyObjectStore::toString(const LegacyValue& value)
{
    return legacy::atomToCString(toAtom(value));
}

legacy::ScriptAtom LegacyObjectStore::toAtom(const LegacyValue& value)
{
    legacy::ScriptAtom atom;
    // Undefined matches none of the branches, so the atom stays as it was constructed.
    if (auto* b = std::get_if<bool>(&value))
        atom.setBoolean(*b);
    else if (auto* d = std::get_if<double>(&value))
        atom.setNumber(*m_heap, *d);
    else if (auto* s = std::get_if<std::string>(&value))
        atom.setString(*m_heap, *s);
    else if (auto* o = std::get_if<LegacyObject*>(&value))
        atom.setObject(*o);
    return atom;
}

LegacyValue LegacyObjectStore::fromAtom(const legacy::ScriptAtom& atom)
{
    if (atom.isBoolean())
        return atom.booleanValue();
    if (atom.isNumber())
        return atom.numberValue();
    if (atom.isString())
        return std::string(atom.stringValue());
    if (atom.isObject())
        return atom.objectValue();
    // Whatever is none of the four kinds above ends here, so a null that is read and written back
    // comes out as undefined.
    return LegacyUndefined();
}

} // namespace coreplayer
