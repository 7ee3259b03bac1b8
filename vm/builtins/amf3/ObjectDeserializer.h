#pragma once
// The AMF3 reader for one top-level value over a DataInput. Counts read
// from the input are checked against the bytes available before anything
// is allocated for them; nesting is bounded by the core's native stack
// check. Numbers inside values use this reader's own byte order.
//
// Made on the stack: its collected fields are found by the stack scan.

#include "vm/builtins/bytes/DataInput.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <vector>

namespace qorex {

class ArrayObject;
class ClassClosure;
class OxmObject;
class String;
class Toplevel;

class ObjectDeserializer : public DataInput {
public:
    ObjectDeserializer(Toplevel* toplevel, DataInput& input);
    ObjectDeserializer(const ObjectDeserializer&) = delete;
    ObjectDeserializer& operator=(const ObjectDeserializer&) = delete;

    OxmCore* core() const override;
    uint32_t available() override;
    void read(void* destination, uint32_t count) override;
    // Asked after every marker byte; true: 'result' is the value (this one: false).
    virtual bool readAtomHook(uint8_t marker, Atom* result);
    DataInput& input() { return m_input; }
    Toplevel* toplevel() const { return m_toplevel; }

    Atom readAtom();
    String* readString();
    uint32_t readU29();

protected:
    // For a subclass's hook: the object at reference index u >> 1 (RangeError
    // 2006 beyond the list), the next object recorded, 'length' bytes of text.
    Atom objectReference(uint32_t u);
    void addObject(Atom object);
    String* readText(uint32_t length);

private:
    struct TraitsEntry {
        ClassClosure* cls;   // kept alive in m_traitsHolder
        uint32_t first;      // member names at [first, first + count) of m_traitsHolder
        uint32_t count;
        bool dynamic;
        bool externalizable;
    };

    Atom readValue(uint8_t marker);
    // EOFError 2030 unless 'count' elements of 'minBytes' each can follow.
    void checkCount(uint32_t count, uint32_t minBytes);
    Atom readXML(uint32_t u);
    Atom readDate(uint32_t u);
    Atom readArray(uint32_t u);
    Atom readObjectBody(uint32_t u);
    Atom readByteArray(uint32_t u);
    Atom readVector(uint8_t marker, uint32_t u);
    Atom readDictionary(uint32_t u);
    uint32_t readTraits(uint32_t u);
    // Sets one property; an error is printed on the console and reading goes on.
    // A sealed member is set by name in the public namespace, through the
    // type's bindings; a dynamic one in the object's own table.
    enum class Member : uint8_t { Sealed, Dynamic };
    void setProperty(OxmObject* object, Atom name, Atom value, Member member);

    Toplevel* m_toplevel;
    DataInput& m_input;
    ArrayObject* m_strings;
    ArrayObject* m_objects;
    ArrayObject* m_traitsHolder;
    std::vector<TraitsEntry> m_traits;
};

} // namespace qorex
