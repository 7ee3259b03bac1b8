#pragma once
// The VM's AMF3 writer and reader with the embedding's classes: a movie
// clip goes out as undefined (marker 0); an XML document as the XML
// document marker 7 with its text (a reference when written before); a
// Dictionary, for content of version 9 or below, as a plain object
// (marker 10). Reading, marker 7 gives a reference or a new XML document
// made from its text; the vector and dictionary markers (13 to 17) raise
// RangeError 2006 for content of version 9 or below.
//
// Made on the stack, or inside an object the collector scans (their
// collected fields are found by the scan).

#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"

namespace qorex {

class AmfValueClasses;

// The content version the codecs apply: the classes' when given, else the core's.
int32_t amfContentVersion(OxmCore* core, const AmfValueClasses* classes);

class OxmAmf3Serializer : public ObjectSerializer {
public:
    OxmAmf3Serializer(Toplevel* toplevel, DataOutput& output, const AmfValueClasses* classes);
    bool writeAtomHook(Atom value) override;

private:
    const AmfValueClasses* m_classes;
};

class OxmAmf3Deserializer : public ObjectDeserializer {
public:
    OxmAmf3Deserializer(Toplevel* toplevel, DataInput& input, const AmfValueClasses* classes);
    bool readAtomHook(uint8_t marker, Atom* result) override;

private:
    const AmfValueClasses* m_classes;
};

} // namespace qorex
