// Fixed slots: each stored in its storage kind, read back as an atom.

#include "vm/core/objects/OxmObject.h"

#include "base/FatalStop.h"
#include "gc/collector/GC.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <cstring>

namespace qorex {

using KKgc::GC;

namespace {

// A slot resolved for one access: the address points into the object, and 'type' is null for an
// untyped slot.
struct SlotRef {
    void* address;
    SlotStorage kind;
    Traits* type;
};

// Every boxed read and write in this file resolves its slot here. The storage word packs both the
// byte offset and the kind. Unresolved types or an index outside the slot count stop the program,
// since the offset would be meaningless and the access would hit unrelated memory.
SlotRef slotOf(OxmObject* object, uint32_t index)
{
    TraitsBindings* bindings = object->traits()->getTraitsBindings();
    if (!bindings->typesValid() || index >= bindings->slotCount())
        base::fatalStopWithMessage("slot access on an unresolved type");
    const TraitsBindings::SlotEntry& entry = bindings->slot(index);
    void* address = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) + storageOffset(entry.storage));
    return {address, storageKind(entry.storage), entry.type};
}

// Copying the bytes reads a value of type T without forming a typed reference to raw object
// memory; T has to be trivially copyable.
template<class T> T load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template<class T> void store(void* p, T v) { std::memcpy(p, &v, sizeof v); }

[[noreturn]] void coercionFailed(OxmCore* core, Atom value, Traits* type)
{
    core->errors().throwErrorV(BuiltinClassId::TypeError, kCoercionFailed, valueText(core, value),
                      typeText(core, type));
}

// A class slot of a library's global object, read before the class was
// made: the class object, made now and stored in the slot.
Atom classInEmptySlot(OxmObject* global, uint32_t index)
{
    ClassClosure* made = global->vtable()->toplevel()->fillClassSlot(global, index);
    return made ? made->atom() : kNullObjectAtom;
}

} // namespace

Atom OxmObject::getSlotAtom(uint32_t index)
{
    SlotRef slot = slotOf(this, index);
    switch (slot.kind) {
    case SlotStorage::Atom:
        return load<Atom>(slot.address);
    case SlotStorage::String:
        // Pointer slots hold the bare pointer, and the tag is added on reading. An empty slot thus
        // becomes the null of its own kind, not undefined.
        return load<uintptr_t>(slot.address) | AtomTag::kString;
    case SlotStorage::Namespace:
        return load<uintptr_t>(slot.address) | AtomTag::kNamespace;
    case SlotStorage::Object: {
        uintptr_t object = load<uintptr_t>(slot.address);
        if (!object && traits()->fillsClassSlotsOnRead()) [[unlikely]]
            return classInEmptySlot(this, index);
        return object | AtomTag::kObject;
    }
    case SlotStorage::Int:
        return core()->intToAtom(load<int32_t>(slot.address));
    case SlotStorage::UInt:
        return core()->uintToAtom(load<uint32_t>(slot.address));
    case SlotStorage::Boolean:
        return booleanAtom(load<int32_t>(slot.address) != 0);
    case SlotStorage::Double:
        return core()->doubleToAtom(load<double>(slot.address));
    }
    return kUndefinedAtom;
}

void OxmObject::setSlotAtom(uint32_t index, Atom value)
{
    SlotRef slot = slotOf(this, index);
    OxmCore* c = core();
    GC* collector = gc();
    switch (slot.kind) {
    case SlotStorage::Atom:
        // A typed slot never holds undefined, so it is stored as null; an untyped slot keeps it.
        if (value == kUndefinedAtom && slot.type)
            value = kNullObjectAtom;
        OxmCore::atomWriteBarrier(collector, this, static_cast<Atom*>(slot.address), value);
        return;
    case SlotStorage::String: {
        String* s = isNullOrUndefinedAtom(value) ? nullptr : c->atomToString(value);
        // References are counted, so they are stored through the barrier; a plain store would
        // leave the counts of the old and new values wrong.
        GC::writeBarrierRC(collector, this, slot.address, s);
        return;
    }
    case SlotStorage::Namespace:
        // Namespaces are not converted from other values: only null, undefined or a namespace atom
        // is accepted.
        if (!isNullOrUndefinedAtom(value) && !isNamespaceAtom(value))
            coercionFailed(c, value, slot.type);
        GC::writeBarrierRC(collector, this, slot.address, isNullOrUndefinedAtom(value) ? nullptr : atomPointer<void>(value));
        return;
    case SlotStorage::Object: {
        OxmObject* object = nullptr;
        if (!isNullOrUndefinedAtom(value)) {
            object = isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr;
            // An instance of the slot's type or of a subtype passes. A primitive such as the
            // integer 5 leaves 'object' null and throws.
            if (!object || !slot.type || !object->traits() || !object->traits()->isSubtypeOf(slot.type))
                coercionFailed(c, value, slot.type);
        }
        GC::writeBarrierRC(collector, this, slot.address, object);
        return;
    }
    // Both kinds store the same 32 bits and differ only when read. 4294967295 converts to -1, is
    // stored as 0xFFFFFFFF, and getSlotAtom loads it as unsigned and gives 4294967295 again.
    case SlotStorage::Int:
    case SlotStorage::UInt:
        store<int32_t>(slot.address, c->atomToInt32(value));
        return;
    case SlotStorage::Boolean:
        store<int32_t>(slot.address, c->atomToBoolean(value) ? 1 : 0);
        return;
    case SlotStorage::Double:
        store<double>(slot.address, c->atomToNumber(value));
        return;
    }
}

// Gives direct access to a number or boolean slot, and null when the slot is of another kind, even
// Int asked for as UInt. Slots that hold atoms or pointers are never exposed, because writing
// through the address would bypass the write barrier.
void* OxmObject::unboxedSlotAddress(uint32_t index, SlotStorage kind)
{
    uint32_t word = traits()->slotStorageWord(index);
    SlotStorage actual = storageKind(word);
    bool unboxed = actual == SlotStorage::Int || actual == SlotStorage::UInt || actual == SlotStorage::Boolean ||
                   actual == SlotStorage::Double;
    return unboxed && actual == kind ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(this) + storageOffset(word)) : nullptr;
}

// Reads an object without building an atom. Values that are not objects give null, and an empty
// class slot also stays null here, as only getSlotAtom fills it.
OxmObject* OxmObject::getSlotObject(uint32_t index)
{
    SlotRef slot = slotOf(this, index);
    if (slot.kind == SlotStorage::Atom) {
        Atom a = load<Atom>(slot.address);
        return isObjectAtom(a) ? atomPointer<OxmObject>(a) : nullptr;
    }
    return slot.kind == SlotStorage::Object ? load<OxmObject*>(slot.address) : nullptr;
}

} // namespace qorex
