#pragma once
// The reading codec of a message whose values belong to a VM object: the
// legacy AMF0 codec over the bytes, with the values it hands on read as VM
// values and wrapped (kind 39): an AMF3 value behind 0x11 (with tables of
// its own), a typed object (0x10) and an XML document (0x0F).
// readScriptValue reads one VM value: AMF3 behind 0x11, else AMF0, in
// either encoding of the owner (a peer may switch for any value). The AMF0
// and AMF3 readers share the position, with end-of-data checks. A value
// that cannot be read (cut short, nested too deep, a constructor that
// throws) is reported as uncaught and reads as undefined, and the
// message's stream fails.

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/oxmamf/AmfOwner.h"
#include "net/amfvalues/Amf0AtomReader.h"
#include "net/amfvalues/OxmAmf3Codec.h"

namespace legacy {

class OxmAmfReader final : public Amf0Writer {
public:
    // Over 'length' bytes the caller keeps alive.
    OxmAmfReader(const uint8_t* data, size_t length, ScriptHeap& heap, const AmfOwner& owner);
    ~OxmAmfReader() override;

    const AmfOwner& owner() const { return m_owner; }
    // One value; undefined when it could not be read.
    qorex::Atom readScriptValue();
    // The same, wrapped.
    ScriptObject* readWrapped();
    uint64_t bytesAvailable() const { return stream().remaining(); }

protected:
    void writeScriptValue(Amf0Slot& slot) override;
    void readTypedObject(Amf0Slot& slot) override;
    void writeXML(Amf0Slot& slot) override;

private:
    // Runs 'read' for a value; a failure reads as undefined.
    qorex::Atom reported(const std::function<qorex::Atom()>& read);
    void wrapInto(Amf0Slot& slot, qorex::Atom value);
    qorex::Atom readAmf3();

    AmfOwner m_owner;
    qorex::Amf0AtomReader m_atoms;
    qorex::Amf0StreamInput m_amf3Input;
};

} // namespace legacy
