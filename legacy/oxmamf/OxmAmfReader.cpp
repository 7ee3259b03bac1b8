#include "legacy/oxmamf/OxmAmfReader.h"

#include "legacy/formats/Amf0Markers.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "vm/core/toplevel/Toplevel.h"

namespace legacy {

OxmAmfReader::OxmAmfReader(const uint8_t* data, size_t length, ScriptHeap& heap, const AmfOwner& owner)
    : Amf0Writer(data, length, heap),
      m_owner(owner),
      m_atoms(owner.toplevel, stream(), owner.classes),
      m_amf3Input(owner.toplevel->core(), stream())
{
}

OxmAmfReader::~OxmAmfReader() = default;

qorex::Atom OxmAmfReader::reported(const std::function<qorex::Atom()>& read)
{
    qorex::Atom value = qorex::kUndefinedAtom;
    if (!runReportingErrors(m_owner, [&] { value = read(); })) {
        // The rest of the message cannot be told apart from this value's bytes.
        stream().fail();
        return qorex::kUndefinedAtom;
    }
    return value;
}

qorex::Atom OxmAmfReader::readAmf3()
{
    qorex::OxmAmf3Deserializer amf3(m_owner.toplevel, m_amf3Input, m_owner.classes);
    return amf3.readAtom();
}

qorex::Atom OxmAmfReader::readScriptValue()
{
    // Whatever the owner's encoding, a value behind 0x11 is AMF3: a peer
    // may switch for any value, and reading it as AMF0 would lose the rest.
    return reported([&] {
        const uint8_t marker = uint8_t(m_atoms.input().readUnsignedByte());
        return marker == kAmf0SwitchToAmf3 ? readAmf3() : m_atoms.readValue(marker);
    });
}

ScriptObject* OxmAmfReader::readWrapped() { return makeScriptValueWrapper(heap(), m_owner.toplevel->gc(), readScriptValue()); }

void OxmAmfReader::wrapInto(Amf0Slot& slot, qorex::Atom value)
{
    slot.value = ScriptAtom::object(makeScriptValueWrapper(heap(), m_owner.toplevel->gc(), value));
}

void OxmAmfReader::writeScriptValue(Amf0Slot& slot)
{
    wrapInto(slot, reported([&] { return readAmf3(); }));
}

void OxmAmfReader::readTypedObject(Amf0Slot& slot)
{
    wrapInto(slot, reported([&] { return m_atoms.readObject(kAmf0TypedObject); }));
}

void OxmAmfReader::writeXML(Amf0Slot& slot)
{
    wrapInto(slot, reported([&] { return m_atoms.readXmlDocument(); }));
}

} // namespace legacy
