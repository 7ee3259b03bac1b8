// Dynamic properties: by name, by multiname and by index, along the
// delegate chain, and enumeration of the own table.

#include "vm/core/objects/OxmObject.h"

#include "vm/core/atomtable/AtomHashtable.h"
#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsLayout.h"

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kInitialTableWords = 4;   // room for 2 entries

// The object's type when it holds a dynamic table, else null.
inline Traits* dynamicTypeOf(const OxmObject* object)
{
    // An offset of 0 means the type reserves no table, which works because offset 0 is the start
    // of the object itself.
    Traits* t = object->vtable()->traits();
    return t && t->dynamicTableOffset() ? t : nullptr;
}

// The table of an object whose type 't' holds one, made on first use.
inline AtomHashtable* tableOf(OxmObject* object, Traits* t)
{
    // A dictionary keeps its table in a separate heap object, reached through a slot. Other types
    // embed the table in the object at the offset, where a capacity of 0 marks one that has not
    // been set up yet.
    if (t->isDictionary())
        return &object->dictionaryTable()->table();
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uintptr_t>(object) + t->dynamicTableOffset());
    if (!table->capacityWords())
        table->initialize(object->gc(), kInitialTableWords, true);
    return table;
}

// The delegate chain from 'start' for 'key' (findInChain, inline here).
inline bool searchChain(OxmObject* start, Atom key, Atom* value)
{
    // Links whose type holds no table are skipped, not treated as the end of the chain. The key
    // must already be normalized, since it is compared as given on each link.
    for (OxmObject* link = start; link; link = link->delegate()) {
        if (dynamicTypeOf(link) && link->getOwnDynamicProperty(key, value))
            return true;
    }
    return false;
}

// Decides whether a multiname can name a dynamic property: it must be no attribute, have a name
// known without run-time parts, and be public. With a namespace set, one public namespace in it is
// enough.
inline bool reachesTable(const Multiname& name)
{
    if (name.isAttribute() || name.isRuntimeName() || !name.name())
        return false;
    if (name.hasNamespaceSet())
        return name.namespaceSet() && name.namespaceSet()->containsPublic();
    Namespace* ns = name.singleNamespace();
    return ns && ns->isPublic();
}

} // namespace

// ---- The table and its keys. ----

AtomHashtable* OxmObject::dynamicPropertyTable()
{
    Traits* t = dynamicTypeOf(this);
    return t ? tableOf(this, t) : nullptr;
}

// The type must have a table, since the offset is used without a test. 'capacity' counts entries
// and each takes two words, so 8 entries ask for 16 words. A table that already has room is left
// alone, and a dictionary ignores the capacity.
void OxmObject::initDynamicTable(uint32_t capacity)
{
    Traits* t = traits();
    if (t->isDictionary()) {
        dictionaryTable();
        return;
    }
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uintptr_t>(this) + t->dynamicTableOffset());
    if (!table->capacityWords())
        table->initialize(gc(), capacity * 2, true);
}

// createSharingKeys puts the values directly behind the table, so the table has to be the last
// part of the object: its offset plus its size must equal the total size. A dictionary is excluded
// because its table lies outside the object.
bool OxmObject::canShareKeys(const Traits* t)
{
    return t && t->dynamicTableOffset() && !t->isDictionary() && t->dynamicTableOffset() <= 0xFFFF
           && t->dynamicTableOffset() + traits_layout::kDynamicTableBytes == t->totalSize();
}

// The vtable's type must satisfy canShareKeys, or the values would not start where the table ends.
// With 3 distinct keys the allocation grows by 3 * sizeof(Atom) bytes beyond the type's total
// size.
OxmObject* OxmObject::createSharingKeys(GC* gc, DispatchTable* vtable, OxmObject* delegate, AtomHashtableBlock* keys,
                                        uint32_t distinct)
{
    Traits* t = vtable->traits();
    // The values follow the table, in the same allocation.
    void* memory = gc->alloc(t->totalSize() + size_t(distinct) * sizeof(Atom), kAllocFlags | KKgc::RCObject::kAllocFlags);
    auto* object = new (memory) OxmObject(vtable, delegate);
    reinterpret_cast<AtomHashtable*>(reinterpret_cast<uintptr_t>(object) + t->dynamicTableOffset())->shareKeys(keys, distinct);
    return object;
}

// Makes the table on first use, so even a lookup can allocate. Null is returned only for an object
// that has no dictionary slot.
HeapHashtable* OxmObject::dictionaryTable()
{
    HeapHashtable** slot = dictionaryTableSlot();
    if (!slot)
        return nullptr;
    if (!*slot)
        setDictionaryTable(HeapHashtable::create(gc()));
    return *slot;
}

void OxmObject::setDictionaryTable(HeapHashtable* table)
{
    // The store goes through the write barrier so that the collector learns of the new reference;
    // without a slot the call does nothing.
    if (HeapHashtable** slot = dictionaryTableSlot())
        GC::writeBarrier(gc(), this, slot, table);
}

// Gives an index one key however it is spelled: the string "7" becomes the integer atom 7, the
// same key the index operations use. asIntegerAtom answers 0 for a string that is no such index,
// and the string then stays the key.
Atom OxmObject::normalizeKey(Atom name)
{
    if (isStringAtom(name)) {
        if (Atom index = String::asIntegerAtom(atomPointer<String>(name)))
            return index;
    }
    return name;
}

bool OxmObject::isPublicSimpleName(const Multiname& name) { return reachesTable(name); }

// Looks in this object's table alone; the delegates are left to findInChain.
bool OxmObject::getOwnDynamicProperty(Atom key, Atom* value)
{
    Traits* t = dynamicTypeOf(this);
    return t && tableOf(this, t)->find(key, value);
}

bool OxmObject::findInChain(OxmObject* start, Atom key, Atom* value) { return searchChain(start, key, value); }

// ---- Errors. ----

void OxmObject::throwPropertyNotFound(Atom name)
{
    // The plain name is wrapped in a public multiname so that it prints through the same path as
    // the multiname errors.
    OxmCore* c = core();
    Multiname m(c->namespaces().getPublicNamespace(0), c->internAtomString(name));
    c->errors().throwErrorV(BuiltinClassId::ReferenceError, kPropertyNotFound, multinameText(c, m), typeNameOf(this));
}

void OxmObject::throwCannotCreate(Atom name)
{
    OxmCore* c = core();
    Multiname m(c->namespaces().getPublicNamespace(0), c->internAtomString(name));
    c->errors().throwErrorV(BuiltinClassId::ReferenceError, kCannotCreateProperty, multinameText(c, m),
                   typeNameOf(this));
}

void OxmObject::throwMultinameError(int32_t id, const Multiname& name)
{
    OxmCore* c = core();
    c->errors().throwErrorV(BuiltinClassId::ReferenceError, id, multinameText(c, name), typeNameOf(this));
}

// ---- By name. ----

Atom OxmObject::getAtomProperty(Atom name)
{
    // A miss along the whole chain reads undefined when this object has a table and throws when it
    // has none. The error names the property as the caller passed it, not by its normalized key.
    Atom key = normalizeKey(name);
    Atom value = kUndefinedAtom;
    if (searchChain(this, key, &value))
        return value;
    if (!dynamicTypeOf(this))
        throwPropertyNotFound(name);
    return kUndefinedAtom;
}

void OxmObject::setAtomProperty(Atom name, Atom value)
{
    Traits* t = dynamicTypeOf(this);
    if (!t)
        throwCannotCreate(name);
    // Writes go to the object's own table only, so setting a name that a delegate also has hides
    // the delegate's value and leaves it unchanged.
    tableOf(this, t)->add(normalizeKey(name), value);
}

bool OxmObject::deleteAtomProperty(Atom name)
{
    if (!isDynamic())
        return false;
    // The result is true whether or not the key was present; false means only that the object is
    // not dynamic.
    dynamicPropertyTable()->remove(normalizeKey(name));
    return true;
}

bool OxmObject::hasAtomProperty(Atom name)
{
    if (!isDynamic())
        return false;
    // A string that is not interned is answered with false before any lookup, so callers pass
    // interned names. Delegates are not consulted.
    if (isStringAtom(name) && !atomPointer<String>(name)->isInterned())
        return false;
    return dynamicPropertyTable()->contains(normalizeKey(name));
}

bool OxmObject::getAtomPropertyIsEnumerable(Atom name)
{
    if (!isDynamic())
        return false;
    return dynamicPropertyTable()->propertyIsEnumerable(normalizeKey(name));
}

void OxmObject::setAtomPropertyIsEnumerable(Atom name, bool enumerable)
{
    if (!isDynamic())
        throwCannotCreate(name);
    AtomHashtable* table = dynamicPropertyTable();
    Atom key = normalizeKey(name);
    // A key that is absent is ignored: changing the flag never creates an entry.
    if (table->contains(key))
        table->setPropertyIsEnumerable(key, enumerable);
}

// ---- By multiname. ----

Atom OxmObject::getMultinameProperty(const Multiname& name)
{
    // A name that cannot reach the table throws even on a dynamic object, whereas a public name
    // that is merely absent there reads undefined in getAtomProperty.
    if (reachesTable(name))
        return getAtomProperty(Atom(name.name()) | AtomTag::kString);
    throwMultinameError(name.hasNamespaceSet() ? kPropertyNotFoundInSet : kPropertyNotFound,
                        name);
}

void OxmObject::setMultinameProperty(const Multiname& name, Atom value)
{
    if (dynamicTypeOf(this) && reachesTable(name))
        return setAtomProperty(Atom(name.name()) | AtomTag::kString, value);
    throwMultinameError(kCannotCreateProperty, name);
}

bool OxmObject::deleteMultinameProperty(const Multiname& name)
{
    // The tests run before the tag is added, so a multiname with a null name never becomes a key.
    return isDynamic() && isPublicSimpleName(name) && deleteAtomProperty(Atom(name.name()) | AtomTag::kString);
}

bool OxmObject::hasMultinameProperty(const Multiname& name)
{
    return isDynamic() && isPublicSimpleName(name) && hasAtomProperty(Atom(name.name()) | AtomTag::kString);
}

// ---- By index. ----

Atom OxmObject::getUintProperty(uint32_t index)
{
    OxmCore* c = core();
    String* decimal = nullptr;
    // Indexes below the limit are integer keys and are looked up without making a string. Larger
    // ones do not fit an integer atom and are keyed by their decimal string.
    if (index < kIntAtomUnsignedLimit) {
        Atom key = makeIntegerAtom(int32_t(index));
        Atom value = kUndefinedAtom;
        if (isDynamic())
            return findInChain(this, key, &value) ? value : kUndefinedAtom;
        // An index whose string was never interned names no property.
        if (!c->strings().findInternedUint32(index, &decimal))
            return kUndefinedAtom;
        // Without a table of its own the object can still inherit the index from a delegate; only
        // when the chain has no such key does the read throw.
        if (findInChain(this, key, &value))
            return value;
        throwPropertyNotFound(Atom(decimal) | AtomTag::kString);
    }
    // The string is only searched for, not created, so probing many large indexes does not fill
    // the intern table.
    if (!c->strings().findInternedUint32(index, &decimal))
        return kUndefinedAtom;
    return getAtomProperty(Atom(decimal) | AtomTag::kString);
}

void OxmObject::setUintProperty(uint32_t index, Atom value)
{
    // Writing, unlike reading, interns the decimal string, because the string itself becomes the
    // key.
    if (index >= kIntAtomUnsignedLimit)
        return setAtomProperty(Atom(core()->strings().internUint32(index)) | AtomTag::kString, value);
    if (!isDynamic())
        throwCannotCreate(makeIntegerAtom(int32_t(index)));
    dynamicPropertyTable()->add(makeIntegerAtom(int32_t(index)), value);
}

bool OxmObject::delUintProperty(uint32_t index)
{
    if (index >= kIntAtomUnsignedLimit)
        return deleteAtomProperty(Atom(core()->strings().internUint32(index)) | AtomTag::kString);
    if (!isDynamic())
        return false;
    // As with names, true is returned even when no such index was stored.
    dynamicPropertyTable()->remove(makeIntegerAtom(int32_t(index)));
    return true;
}

bool OxmObject::hasUintProperty(uint32_t index)
{
    // Only the own table is asked, while getUintProperty also reads through delegates, so an
    // inherited index can be readable and still answer false here.
    if (index >= kIntAtomUnsignedLimit)
        return hasAtomProperty(Atom(core()->strings().internUint32(index)) | AtomTag::kString);
    return isDynamic() && dynamicPropertyTable()->contains(makeIntegerAtom(int32_t(index)));
}

// ---- Enumeration: integer keys first, then the other enumerable keys. ----

int32_t OxmObject::nextNameIndex(int32_t index)
{
    // An object without a table answers 0, leaving no entry to visit.
    return isDynamic() ? dynamicPropertyTable()->next(index) : 0;
}

Atom OxmObject::nextName(int32_t index)
{
    return isDynamic() ? dynamicPropertyTable()->findKey(index) : kNullStringAtom;
}

Atom OxmObject::nextValue(int32_t index)
{
    if (!isDynamic())
        return kUndefinedAtom;
    AtomHashtable* table = dynamicPropertyTable();
    // The key is checked first so that getCached is reached only for an index with an entry. An
    // index without one gives the null string atom, unlike an object without a table, which gives
    // undefined.
    if (table->findKey(index) == kNullStringAtom)
        return kNullStringAtom;
    return table->getCached(index);
}

} // namespace qorex
