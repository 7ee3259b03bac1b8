#include "legacy/oxmamf/OxmAmfWriter.h"

#include "legacy/formats/Amf0Markers.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "vm/core/toplevel/Toplevel.h"

namespace legacy {

OxmAmfWriter::OxmAmfWriter(ScriptHeap& heap, const AmfOwner& owner, bool strictArrays)
    : Amf0Writer(heap, strictArrays),
      m_owner(owner),
      m_atoms(owner.toplevel, stream(), owner.classes, strictArrays),
      m_amf3Output(owner.toplevel->core(), stream())
{
}

OxmAmfWriter::~OxmAmfWriter() = default;

void OxmAmfWriter::writeInEncoding(qorex::Atom value)
{
    if (m_owner.objectEncoding < 3) {
        m_atoms.writeAtom(value);
        return;
    }
    stream().writeU8(kAmf0SwitchToAmf3);
    qorex::OxmAmf3Serializer amf3(m_owner.toplevel, m_amf3Output, m_owner.classes);
    amf3.writeAtom(value);
}

bool OxmAmfWriter::writeScriptValue(qorex::Atom value)
{
    const uint64_t start = stream().position();
    const uint32_t references = m_atoms.referenceCount();
    if (runReportingErrors(m_owner, [&] { writeInEncoding(value); }))
        return true;
    // What was written of the value goes; undefined takes its place, so
    // the message still holds one value for it. Objects the value entered
    // in the message's AMF0 reference table would shift every later
    // reference: such a message cannot be made whole.
    const bool entered = m_atoms.referenceCount() != references;
    stream().truncate(start);
    stream().writeU8(kAmf0Undefined);
    if (entered)
        stream().fail();
    return false;
}

void OxmAmfWriter::writeScriptValue(Amf0Slot& slot)
{
    qorex::Atom value = qorex::kUndefinedAtom;
    wrappedScriptValue(slot.value, value);
    if (!writeScriptValue(value))
        slot.value.setUndefined();
}

bool OxmAmfWriter::writeChangeList(qorex::ScriptChangeSource& source)
{
    bool any = false;
    runReportingErrors(m_owner, [&] {
        any = qorex::writeScriptChangeList(source, stream(), m_atoms, [&](qorex::Atom value) { writeInEncoding(value); });
    });
    return any;
}

} // namespace legacy
