#pragma once
// VM values read from AMF0: 0 a Number; 1 a Boolean; 2 and 12 a String
// (u16 and u32 lengths); 5 null; 7 a reference into the message's list of
// decoded objects; 3 a plain Object, 8 an Array and 16 an instance of the
// class registered under the alias that follows (Object when none is),
// each recorded before its members are read; 10 a strict array (recorded,
// then its elements); 11 a Date (a time that is NaN, infinite or past
// 8.64e15 in magnitude gives an invalid Date, any other is truncated
// toward zero; the zone field is ignored); 15 an XML document made from
// its text. Every other marker (6, 9 among them) gives undefined.
//
// Input from a peer is held to what its bytes can carry: a reference past
// the list gives undefined; an array's announced count reserves no more
// elements than bytes remain (its length is still the announced one);
// nesting deeper than kMaxNesting levels, and reading past the end, raise
// EOFError 2030. Other VM errors (a constructor that throws) propagate.

#include "gc/roots/GCRoot.h"
#include "net/amfvalues/Amf0StreamData.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class AmfValueClasses;
class ArrayObject;
class OxmObject;
class String;
class Toplevel;

class Amf0AtomReader {
public:
    static constexpr int32_t kMaxNesting = 512;

    Amf0AtomReader(Toplevel* toplevel, legacy::Amf0Stream& stream, const AmfValueClasses* classes);
    Amf0AtomReader(const Amf0AtomReader&) = delete;
    Amf0AtomReader& operator=(const Amf0AtomReader&) = delete;

    // One value; its marker goes to 'markerOut' when given.
    Atom readAtom(uint8_t* markerOut = nullptr);
    // The value of 'marker' (3, 8 or 16) after the marker byte.
    Atom readObject(uint8_t marker);
    // The value of marker 15 after the marker byte.
    Atom readXmlDocument();
    // The value of 'marker' after the marker byte.
    Atom readValue(uint8_t marker);
    // Forgets the objects decoded (a new message).
    void resetReferences();

    DataInput& input() { return m_input; }
    uint32_t decodedCount() const;

private:
    String* readText(uint32_t length);
    String* readUtf();
    Atom readDate();
    Atom readStrictArray();
    void record(Atom object);
    void setMember(OxmObject* object, String* name, Atom value);

    Toplevel* m_toplevel;
    Amf0StreamInput m_input;
    const AmfValueClasses* m_classes;
    int32_t m_depth = 0;
    void* m_rooted[1] = { nullptr };   // the decoded objects (an Array)
    KKgc::GCRoot m_root;
};

} // namespace qorex
