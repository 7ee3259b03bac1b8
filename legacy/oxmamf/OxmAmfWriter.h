#pragma once
// The writing codec of a message whose values belong to a VM object: the
// legacy AMF0 codec for legacy values, and for each legacy object standing
// for a VM value (kind 39) that value in the owner's encoding, on the same
// stream: below 3 in AMF0 (Amf0AtomWriter), else the marker 0x11 and AMF3
// (the VM's writer with the embedding's classes). In AMF0 an object of one
// message is written once and referred to after; each AMF3 value starts
// tables of its own, as the format has it for a value behind 0x11. Also
// the change list of a remote shared object whose data are VM values.

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/oxmamf/AmfOwner.h"
#include "net/amfvalues/Amf0AtomWriter.h"
#include "net/amfvalues/OxmAmf3Codec.h"
#include "net/amfvalues/ScriptChangeList.h"

namespace legacy {

class OxmAmfWriter final : public Amf0Writer {
public:
    OxmAmfWriter(ScriptHeap& heap, const AmfOwner& owner, bool strictArrays);
    ~OxmAmfWriter() override;

    const AmfOwner& owner() const { return m_owner; }
    // One VM value in the owner's encoding; false (and nothing more
    // written for it) when writing it failed, which was reported.
    bool writeScriptValue(qorex::Atom value);
    // The shared object's change events; true when one was written.
    bool writeChangeList(qorex::ScriptChangeSource& source);
    // The bytes written so far.
    uint64_t byteCount() const { return stream().position(); }

protected:
    void writeScriptValue(Amf0Slot& slot) override;

private:
    void writeInEncoding(qorex::Atom value);

    AmfOwner m_owner;
    qorex::Amf0AtomWriter m_atoms;
    qorex::Amf0StreamOutput m_amf3Output;
};

} // namespace legacy
