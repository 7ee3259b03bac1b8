#pragma once
// AMF0 of VM values. The first rule that matches a value decides its bytes:
// undefined 6; null 5; a Boolean 1; a number 0 (a double); a String 2 with
// a u16 length, or 12 with a u32 length from 65,536 bytes of UTF-8 on; a
// movie clip or a Function 6; a namespace 13; an object written earlier in
// the message 7 with its u16 index; an XML document 15 with its text; a
// Date 11 with its time and its zone offset in minutes; an Array 10 (a
// strict array) when strict arrays are asked for and every key with a
// value that is not a Function is all decimal digits, else 8; an object of
// a class with a registered alias 16 with the alias; any other object 3.
//
// Every object that reaches the reference test and is not found takes the
// next index (Dates and XML documents too), as the reader records them.
// An object whose index no longer fits 16 bits is written in full again
// under a new index. Members with Function values are left out.
//
// A class's sealed (declared) member names are found once per writer and
// kept; ObjectEncoding's dynamicPropertyWriter, when set, writes the
// dynamic members. Errors of the VM (a getter that throws, nesting too deep
// for the native stack: 1023) propagate to the caller.

#include "gc/roots/GCRoot.h"
#include "legacy/formats/Amf0Stream.h"
#include "net/amfvalues/Amf0StreamData.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qorex {

class AmfValueClasses;
class ArrayObject;
class HeapHashtable;
class OxmObject;
class String;
class Toplevel;
class Traits;

class Amf0AtomWriter {
public:
    // Indices a reference can carry.
    static constexpr uint32_t kReferableObjects = 65536;

    Amf0AtomWriter(Toplevel* toplevel, legacy::Amf0Stream& stream, const AmfValueClasses* classes, bool strictArrays);
    Amf0AtomWriter(const Amf0AtomWriter&) = delete;
    Amf0AtomWriter& operator=(const Amf0AtomWriter&) = delete;

    void writeAtom(Atom value);
    // The members of 'object' and the object end (an empty name and 9).
    void writeProperties(OxmObject* object);
    // A u16 length and the UTF-8 bytes; a longer text fails the stream.
    void writeUtf(String* text);
    // A u32 length and the UTF-8 bytes.
    void writeLongUtf(String* text);
    // Forgets the objects written (a new message).
    void resetReferences();
    // The indices given so far.
    uint32_t referenceCount() const { return m_written; }

    Toplevel* toplevel() const { return m_toplevel; }
    DataOutput& output() { return m_output; }

private:
    struct ClassNames {
        uint32_t first;   // the names at [first, first + count) of the names holder
        uint32_t count;
        uint32_t countGuard;   // ~count: a mismatch means the list was overwritten
        bool dynamic;
    };

    // True when 'object' was written: its reference is written. Else it
    // takes the next index.
    bool writeReference(OxmObject* object);
    bool isStrictArray(ArrayObject* array) const;
    void writeStrictArray(ArrayObject* array);
    void writeDate(OxmObject* date);
    void writeObjectEnd();
    void writeDynamicProperties(OxmObject* object);
    const ClassNames& sealedNamesOf(OxmObject* object);

    Toplevel* m_toplevel;
    legacy::Amf0Stream& m_stream;
    Amf0StreamOutput m_output;
    const AmfValueClasses* m_classes;
    bool m_strictArrays;
    uint32_t m_written = 0;
    // [0] object -> index; [1] an instance of each class met, then its names.
    void* m_rooted[2] = { nullptr, nullptr };
    KKgc::GCRoot m_root;
    std::unordered_map<Traits*, ClassNames> m_classNames;
};

} // namespace qorex
