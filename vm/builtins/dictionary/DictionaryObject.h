#pragma once
// A Dictionary: a dynamic object whose keys may also be objects, compared
// by identity. Its type is a dictionary type (Traits::isDictionary), so its
// dynamic properties live in a separate table object: a strong
// HeapHashtable, or with weak keys a WeakKeyHashtable, whose entries do not
// keep their key objects alive and vanish from enumeration once the key
// has been collected. Object keys go to the table object's own operations;
// every other key (strings, numbers, booleans, null, undefined) is the
// property of its name, through the ordinary dynamic-property path into the
// same table.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

class HeapHashtable;

class DictionaryObject final : public OxmObject {
public:
    static DictionaryObject* create(KKgc::GC* gc, DispatchTable* ivtable, OxmObject* prototype);
    // Marks the instance type as a dictionary type.
    DictionaryObject(DispatchTable* ivtable, OxmObject* prototype);

    // The constructor's native: a weak-keyed or a strong table object.
    void init(bool weakKeys);
    // The table object; a strong one when init has not run.
    HeapHashtable* getTable();
    bool hasWeakKeys();

    Atom getAtomProperty(Atom key) override;
    void setAtomProperty(Atom key, Atom value) override;
    // True for an object key, present or not.
    bool deleteAtomProperty(Atom key) override;
    bool hasAtomProperty(Atom key) override;
    int32_t nextNameIndex(int32_t index) override;
    // Null for an entry emptied meanwhile; undefined for a collected weak key.
    Atom nextName(int32_t index) override;
    // Null for an entry emptied meanwhile.
    Atom nextValue(int32_t index) override;

private:
    // The property name of a key that is not an object: an integer index or an interned String.
    Atom nameKey(Atom key);
};

} // namespace qorex
