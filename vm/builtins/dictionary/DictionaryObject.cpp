/*
 * Splits property access by the kind of key: object keys go straight to the table object, others
 * become a name through nameKey and take the base class's path. Enumeration gets an index from
 * nextNameIndex and hands it to nextName and nextValue, which read the table as it is at that
 * moment. init installs the table object and with it the choice of weak or strong keys.
 */
#include "vm/builtins/dictionary/DictionaryObject.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/heaptable/WeakAtoms.h"
#include "vm/core/heaptable/WeakKeyHashtable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

constexpr uint32_t kInitialTableWords = 4;   // room for 2 entries

} // namespace

DictionaryObject* DictionaryObject::create(KKgc::GC* gc, DispatchTable* ivtable, OxmObject* prototype)
{
    return new (allocate(gc, ivtable, sizeof(DictionaryObject))) DictionaryObject(ivtable, prototype);
}

DictionaryObject::DictionaryObject(DispatchTable* ivtable, OxmObject* prototype) : OxmObject(ivtable, prototype)
{
    if (Traits* t = traits(); t && !t->isDictionary())
        t->setDictionary();
}

void DictionaryObject::init(bool weakKeys)
{
    KKgc::GC* collector = gc();
    setDictionaryTable(weakKeys ? WeakKeyHashtable::create(collector, kInitialTableWords)
                                : HeapHashtable::create(collector, kInitialTableWords));
}

HeapHashtable* DictionaryObject::getTable() { return dictionaryTable(); }

bool DictionaryObject::hasWeakKeys() { return getTable()->hasWeakKeys(); }

Atom DictionaryObject::nameKey(Atom key)
{
    // Integer atoms and interned strings already serve as names. Interning the rest gives equal
    // text one key, so a string built at run time finds the entry stored under an interned string
    // of the same text.
    if (isIntegerAtom(key) || (isStringAtom(key) && atomPointer<String>(key)->isInterned()))
        return key;
    return core()->internAtomString(key)->toAtom();
}

Atom DictionaryObject::getAtomProperty(Atom key)
{
    if (isObjectAtom(key))
        return getTable()->get(key);
    return OxmObject::getAtomProperty(nameKey(key));
}

void DictionaryObject::setAtomProperty(Atom key, Atom value)
{
    if (isObjectAtom(key))
        return getTable()->add(key, value);
    OxmObject::setAtomProperty(nameKey(key), value);
}

bool DictionaryObject::deleteAtomProperty(Atom key)
{
    if (!isObjectAtom(key))
        return OxmObject::deleteAtomProperty(nameKey(key));
    getTable()->remove(key);
    return true;
}

bool DictionaryObject::hasAtomProperty(Atom key)
{
    if (isObjectAtom(key))
        return getTable()->contains(key);
    return OxmObject::hasAtomProperty(nameKey(key));
}

int32_t DictionaryObject::nextNameIndex(int32_t index) { return getTable()->next(index); }

Atom DictionaryObject::nextName(int32_t index)
{
    HeapHashtable* table = getTable();
    Atom key = table->table().findKey(index);
    if (key == kNullStringAtom || !table->hasWeakKeys())
        return key;
    // A weak table keeps its keys in a stored form. The empty atom means that the key object is
    // gone; undefined reports this apart from null, which stands for an emptied entry.
    Atom live = WeakAtoms::fromStored(key);
    return live == kEmptyAtom ? kUndefinedAtom : live;
}

Atom DictionaryObject::nextValue(int32_t index)
{
    AtomHashtable& table = getTable()->table();
    // The entry may have been removed since nextNameIndex returned this index, so the key is
    // tested before the value is read.
    if (table.findKey(index) == kNullStringAtom)
        return kNullObjectAtom;
    return table.getCached(index);
}

} // namespace qorex
