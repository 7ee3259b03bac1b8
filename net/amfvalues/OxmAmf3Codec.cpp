/*
 * Handles the embedding's classes in two hooks around the VM's AMF3 writer and reader. A hook
 * returns true once it has written or read the value itself; it returns false before touching the
 * stream, which leaves the value to the caller.
 */
#include "net/amfvalues/OxmAmf3Codec.h"

#include "net/amfvalues/AmfValueClasses.h"
#include "vm/builtins/amf3/Amf3Markers.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

using namespace amf3;

int32_t amfContentVersion(OxmCore* core, const AmfValueClasses* classes)
{
    return classes ? classes->contentVersion() : core->contentVersion();
}

OxmAmf3Serializer::OxmAmf3Serializer(Toplevel* toplevel, DataOutput& output, const AmfValueClasses* classes)
    : ObjectSerializer(toplevel, output), m_classes(classes)
{
}

bool OxmAmf3Serializer::writeAtomHook(Atom value)
{
    if (!isObjectAtom(value))
        return false;
    OxmObject* object = atomPointer<OxmObject>(value);
    if (m_classes && m_classes->isMovieClip(object)) {
        writeByte(kUndefined);
        return true;
    }
    if (m_classes && m_classes->isXmlDocument(object)) {
        writeByte(kXMLDocument);
        // The marker goes out before this test because a reference to an earlier document follows
        // the same marker.
        if (!writeReference(object)) {
            StringUtf8Copy utf8(m_classes->xmlDocumentText(object));
            // The low bit 1 says that the text follows, the rest is its length in bytes: 5 bytes
            // give 5 << 1 | 1 = 11.
            writeU29(uint32_t(utf8.length()) << 1 | 1);
            write(utf8.data(), uint32_t(utf8.length()));
        }
        return true;
    }
    if (dynamic_cast<DictionaryObject*>(object) && amfContentVersion(core(), m_classes) <= kAmfDictionaryContentVersion) {
        writeAsObject(object);
        return true;
    }
    return false;
}

OxmAmf3Deserializer::OxmAmf3Deserializer(Toplevel* toplevel, DataInput& input, const AmfValueClasses* classes)
    : ObjectDeserializer(toplevel, input), m_classes(classes)
{
}

bool OxmAmf3Deserializer::readAtomHook(uint8_t marker, Atom* result)
{
    if (marker >= kVectorInt && marker <= kDictionary) {
        // Tested before m_classes, so the limit holds without an embedding too, by the core's
        // version.
        if (amfContentVersion(core(), m_classes) <= kAmfDictionaryContentVersion)
            toplevel()->throwRangeError(kIndexOutOfBounds);
        return false;
    }
    if (marker != kXMLDocument || !m_classes)
        return false;
    const uint32_t u = readU29();
    // An even number is a reference; 11 is odd, so 11 >> 1 = 5 bytes of text follow.
    if (!(u & 1)) {
        *result = objectReference(u);
        return true;
    }
    *result = m_classes->newXmlDocument(readText(u >> 1));
    // Later references count this document; without the entry the indices after it would be off by
    // one.
    addObject(*result);
    return true;
}

} // namespace qorex
