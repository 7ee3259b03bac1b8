#pragma once
// The AMF3 writer for one top-level value over a DataOutput. Strings,
// objects and class traits written earlier in the same value are written
// as references. Numbers inside values use this writer's own byte order
// (big-endian unless an ObjectOutput handed to writeExternal changes it),
// whatever the order of the stream underneath.
//
// Made on the stack: its collected fields are found by the stack scan.
// Nesting is bounded by the core's native stack check.

#include "vm/builtins/bytes/DataOutput.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <vector>

namespace qorex {

class ArrayObject;
class HeapHashtable;
class OxmObject;
class String;
class Toplevel;
class Traits;

class ObjectSerializer : public DataOutput {
public:
    ObjectSerializer(Toplevel* toplevel, DataOutput& output);
    ObjectSerializer(const ObjectSerializer&) = delete;
    ObjectSerializer& operator=(const ObjectSerializer&) = delete;

    OxmCore* core() const override;
    void write(const void* source, uint32_t count) override;
    // Asked first for every value; true: nothing else is written (this one: false).
    virtual bool writeAtomHook(Atom value);
    // TypeError 2007 naming "name" for a null name; else the pair.
    virtual void writeDynamicProperty(String* name, Atom value);
    DataOutput& output() { return m_output; }
    Toplevel* toplevel() const { return m_toplevel; }

    void writeAtom(Atom value);
    void writeString(String* s);
    // RangeError 2006 and nothing written above 0x1FFFFFFF.
    void writeU29(uint32_t value);

protected:
    // For a subclass's hook: writes U29 (index << 1) and answers true for
    // an object written before; else enters it under the next index.
    bool writeReference(OxmObject* object);
    // The marker of an object (10), its reference or traits and members,
    // whatever the object's own class.
    void writeAsObject(OxmObject* object);

private:
    struct TraitsEntry {
        Traits* type;      // kept alive by an instance in m_traitsHolder
        uint32_t first;    // member names at [first, first + count) of m_traitsHolder
        uint32_t count;
        bool dynamic;
        bool externalizable;
    };

    void writeObjectValue(OxmObject* object);
    void writeArray(ArrayObject* array);
    void writePlainObject(OxmObject* object);
    void writeDynamicPart(OxmObject* object);
    void writeByteArray(OxmObject* object);
    void writeVector(OxmObject* object, uint8_t marker);
    void writeDictionary(OxmObject* object);
    void writeXML(OxmObject* object);
    // The index of the object type's record in m_traits, made when new.
    uint32_t traitsOf(OxmObject* object, bool& isNew);

    Toplevel* m_toplevel;
    DataOutput& m_output;
    HeapHashtable* m_stringTable;   // interned String -> index
    HeapHashtable* m_objectTable;   // object -> index
    uint32_t m_stringCount = 0;
    uint32_t m_objectCount = 0;
    ArrayObject* m_traitsHolder;
    std::vector<TraitsEntry> m_traits;
};

} // namespace qorex
