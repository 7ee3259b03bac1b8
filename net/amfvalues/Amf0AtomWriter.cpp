/*
 * Encodes VM values as AMF0, mirroring the reader: writeAtom picks the marker and recurses through
 * the property and array writers. Two collector-rooted lists carry the state. One maps objects
 * already written to their index in the message and is renewed by resetReferences; the other holds
 * sealed member names per class and lasts as long as the writer. Objects are numbered before their
 * contents are written, which lets cycles end in a reference. Loops over members and elements stop
 * once the stream has failed.
 */
#include "net/amfvalues/Amf0AtomWriter.h"

#include "legacy/formats/Amf0Markers.h"
#include "net/amfvalues/AmfValueClasses.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectEncodingClass.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/date/Date.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/typedesc/SealedMembers.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace qorex {

using namespace legacy;

namespace {

constexpr uint32_t kTableCapacityWords = 16;

// Slot 0 is the table from object to index, slot 1 the list of member names. Both are kept alive
// through m_root.
HeapHashtable*& referencesOf(void** rooted) { return reinterpret_cast<HeapHashtable*&>(rooted[0]); }
ArrayObject*& namesOf(void** rooted) { return reinterpret_cast<ArrayObject*&>(rooted[1]); }

// Decides whether a property name can count as an array index: "12" passes, "-1" and "1.5" do not.
// An empty text passes as well.
bool allDigits(String* name)
{
    StringUtf8Copy text(name);
    for (int32_t i = 0; i < text.length(); ++i)
        if (text.data()[i] < '0' || text.data()[i] > '9')
            return false;
    return true;
}

// The dynamicPropertyWriter's output: each pair it writes goes out as an
// AMF0 member of the object being written.
class Amf0DynamicOutput final : public ObjectSerializer {
public:
    Amf0DynamicOutput(Amf0AtomWriter& writer) : ObjectSerializer(writer.toplevel(), writer.output()), m_writer(writer) { }
    void writeDynamicProperty(String* name, Atom value) override
    {
        if (!name)
            toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("name"));
        // Tested before the name goes out, since a name without a value would garble the members
        // after it.
        if (isFunctionValue(value))
            return;
        m_writer.writeUtf(name);
        m_writer.writeAtom(value);
    }

private:
    Amf0AtomWriter& m_writer;
};

} // namespace

Amf0AtomWriter::Amf0AtomWriter(Toplevel* toplevel, Amf0Stream& stream, const AmfValueClasses* classes, bool strictArrays)
    : m_toplevel(toplevel),
      m_stream(stream),
      m_output(toplevel->core(), stream),
      m_classes(classes),
      m_strictArrays(strictArrays),
      m_root(toplevel->gc(), m_rooted, sizeof(m_rooted))
{
    resetReferences();
    namesOf(m_rooted) = newAmf3Array(toplevel, 0);
}

void Amf0AtomWriter::resetReferences()
{
    // The table and the counter start over together, because an index is the position of an object
    // within one message.
    referencesOf(m_rooted) = HeapHashtable::create(m_toplevel->gc(), kTableCapacityWords);
    m_written = 0;
}

// Writes length and bytes without a marker, as member names and class aliases need it.
void Amf0AtomWriter::writeUtf(String* text)
{
    StringUtf8Copy utf8(text);
    m_stream.writeString(std::string_view(utf8.data(), size_t(utf8.length())), Amf0StringKind::Short);
}

void Amf0AtomWriter::writeLongUtf(String* text)
{
    StringUtf8Copy utf8(text);
    m_stream.writeString(std::string_view(utf8.data(), size_t(utf8.length())), Amf0StringKind::Long);
}

// True means a reference was written and the object is finished. False means the object has now
// taken its number and the caller must write it in full. For an object A that holds itself, A
// takes 0, and the inner A goes out as a reference to 0.
bool Amf0AtomWriter::writeReference(OxmObject* object)
{
    HeapHashtable* table = referencesOf(m_rooted);
    Atom index = table->get(object->atom());
    if (isIntegerAtom(index) && uint32_t(integerAtomValue(index)) < kReferableObjects) {
        m_stream.writeU8(kAmf0Reference);
        m_stream.writeU16(uint16_t(integerAtomValue(index)));
        return true;
    }
    // A later index replaces one no reference can carry; past the integer
    // atoms no reference is possible anyway.
    const uint32_t next = m_written++;
    // Objects numbered from kReferableObjects on are not entered, so they are written in full each
    // time they are met. They still use up a number, just as the reader records each full object
    // it decodes.
    if (next < kReferableObjects)
        table->add(object->atom(), m_toplevel->core()->intToAtom(int32_t(next)));
    return false;
}

void Amf0AtomWriter::writeAtom(Atom value)
{
    OxmCore* core = m_toplevel->core();
    core->stackOverflowCheck();
    // Undefined and null are settled before the switch, so the object case below has a real object
    // to work on.
    if (value == kUndefinedAtom) {
        m_stream.writeU8(kAmf0Undefined);
        return;
    }
    if (isNullAtom(value)) {
        m_stream.writeU8(kAmf0Null);
        return;
    }
    switch (atomTag(value)) {
    case AtomTag::kBoolean:
        m_stream.writeU8(kAmf0Boolean);
        m_stream.writeU8(value == kTrueAtom ? 1 : 0);
        return;
    case AtomTag::kInteger:
    case AtomTag::kDouble:
        m_stream.writeU8(kAmf0Number);
        // AMF0 has a single number type, so integers are widened to double.
        m_stream.writeDouble(numberAtomValue(value));
        return;
    case AtomTag::kString: {
        StringUtf8Copy utf8(atomPointer<String>(value));
        const std::string_view text(utf8.data(), size_t(utf8.length()));
        // The limit applies to UTF-8 bytes, not characters, because the short form has a 16-bit
        // length. A text of 30000 characters at three bytes each is 90000 bytes and takes the long
        // form.
        const bool isShort = text.size() < 65536;
        m_stream.writeU8(isShort ? kAmf0String : kAmf0LongString);
        m_stream.writeString(text, isShort ? Amf0StringKind::Short : Amf0StringKind::Long);
        return;
    }
    case AtomTag::kObject:
        break;
    default:
        m_stream.writeU8(kAmf0Unsupported);
        return;
    }

    OxmObject* object = atomPointer<OxmObject>(value);
    // Must stay ahead of writeReference: these go out as undefined, which the reader does not
    // record, so giving them a number would shift later references.
    if (isFunctionValue(value) || (m_classes && m_classes->isMovieClip(object))) {
        m_stream.writeU8(kAmf0Undefined);
        return;
    }
    // From here on each kind of object, dates and XML documents included, takes a number, matching
    // what the reader records.
    if (writeReference(object))
        return;
    if (m_classes && m_classes->isXmlDocument(object)) {
        m_stream.writeU8(kAmf0XmlDocument);
        writeLongUtf(m_classes->xmlDocumentText(object));
        return;
    }
    if (dynamic_cast<DateObject*>(object)) {
        writeDate(object);
        return;
    }
    if (auto* array = dynamic_cast<ArrayObject*>(object)) {
        if (m_strictArrays && isStrictArray(array)) {
            writeStrictArray(array);
            return;
        }
        m_stream.writeU8(kAmf0EcmaArray);
        // The length is only announced; the elements follow as named members up to an object end.
        // [10, 20] gives length 2, then "0" with 10 and "1" with 20.
        m_stream.writeU32(array->getLength());
        writeProperties(object);
        return;
    }
    ClassClosure* plain = m_toplevel->getBuiltinClass(BuiltinClassId::Object);
    // A plain Object skips the alias lookup. A class with no alias, or an empty one, is also
    // written as an anonymous object, so its type does not travel.
    String* alias = object->traits() == plain->ivtable()->traits() ? nullptr : m_toplevel->getAliasFromTraits(object->traits());
    if (alias && !alias->isEmpty()) {
        m_stream.writeU8(kAmf0TypedObject);
        writeUtf(alias);
    } else {
        m_stream.writeU8(kAmf0Object);
    }
    writeProperties(object);
}

// The static cast relies on writeAtom having checked the type.
void Amf0AtomWriter::writeDate(OxmObject* object)
{
    const double time = static_cast<DateObject*>(object)->date().getTime();
    m_stream.writeU8(kAmf0Date);
    m_stream.writeDouble(time);
    // Minutes from local time to UTC at that date: a zone east of UTC is negative.
    const double minutes = std::isfinite(time) ? Date::timezoneOffset(time) : 0;
    // A time or offset that is not finite gives zone 0, as converting NaN to an integer is
    // undefined. Two hours east of UTC is -120, sent as 0xFF88.
    m_stream.writeU16(uint16_t(int16_t(std::isfinite(minutes) ? std::trunc(minutes) : 0)));
}

// True when the properties that are not functions all have index names, so an empty array
// qualifies. Gaps do not matter: writeStrictArray goes by length, not by the properties present.
bool Amf0AtomWriter::isStrictArray(ArrayObject* array) const
{
    OxmCore* core = m_toplevel->core();
    for (int32_t index = array->nextNameIndex(0); index > 0; index = array->nextNameIndex(index)) {
        if (isFunctionValue(array->nextValue(index)))
            continue;
        Atom name = array->nextName(index);
        if (!isIntegerAtom(name) && !allDigits(enumeratedNameString(core, name)))
            return false;
    }
    return true;
}

void Amf0AtomWriter::writeStrictArray(ArrayObject* array)
{
    const uint32_t length = array->getLength();
    m_stream.writeU8(kAmf0StrictArray);
    m_stream.writeU32(length);
    for (uint32_t i = 0; i < length && !m_stream.failed(); ++i) {
        Atom element = array->getUintProperty(i);
        // A function keeps its place as undefined. Leaving it out, as is done for object members,
        // would shift the later elements and break the announced count.
        if (isFunctionValue(element))
            m_stream.writeU8(kAmf0Undefined);
        else
            writeAtom(element);
    }
}

// Collects the sealed member names of a class on first use and finds them by traits afterwards. An
// entry is a range in the shared name list, and the list only grows, so earlier ranges stay valid.
const Amf0AtomWriter::ClassNames& Amf0AtomWriter::sealedNamesOf(OxmObject* object)
{
    Traits* type = object->traits();
    auto found = m_classNames.find(type);
    if (found == m_classNames.end()) {
        ArrayObject* names = namesOf(m_rooted);
        // An instance keeps the class (and so the traits key) alive.
        Atom hold = object->atom();
        names->push(&hold, 1);
        // The length is taken after the instance was pushed, so the range starts behind it. With
        // an empty list and a class of two members, the instance is at 0, the names at 1 and 2,
        // and the entry has first 1 and count 2.
        ClassNames entry {names->getLength(), 0, 0, type->isDynamic()};
        entry.count = appendSealedMembers(m_toplevel, object->atom(), MemberAccess::ReadWrite, names);
        entry.countGuard = ~entry.count;
        found = m_classNames.emplace(type, entry).first;
    }
    // The list is written once and never again: a count that no longer
    // matches its guard means memory was overwritten, and nothing read
    // through it can be trusted.
    if (found->second.countGuard != ~found->second.count
        || found->second.first + found->second.count > namesOf(m_rooted)->getLength())
        std::abort();
    return found->second;
}

void Amf0AtomWriter::writeProperties(OxmObject* object)
{
    OxmCore* core = m_toplevel->core();
    if (!dynamic_cast<ArrayObject*>(object)) {
        // Taken as a copy, since writeAtom below can come back to sealedNamesOf for another class
        // and add to m_classNames during the loop.
        const ClassNames entry = sealedNamesOf(object);
        ArrayObject* names = namesOf(m_rooted);
        for (uint32_t i = 0; i < entry.count && !m_stream.failed(); ++i) {
            String* name = atomPointer<String>(names->getUintProperty(entry.first + i));
            Atom member = getPropertyByBinding(object, Multiname(core->namespaces().getPublicNamespace(kMaxApiVersion), name));
            // Skipped before the name is written, so that no name stands without its value.
            if (isFunctionValue(member))
                continue;
            writeUtf(name);
            writeAtom(member);
        }
        // Instances of a sealed class have no dynamic properties, so the object ends here. Arrays
        // skip the sealed part altogether.
        if (!entry.dynamic) {
            writeObjectEnd();
            return;
        }
    }
    writeDynamicProperties(object);
    writeObjectEnd();
}

void Amf0AtomWriter::writeDynamicProperties(OxmObject* object)
{
    // An installed dynamicPropertyWriter replaces the enumeration below entirely; only what it
    // writes reaches the stream.
    if (OxmObject* writer = ObjectEncodingClass::dynamicPropertyWriterOf(m_toplevel)) {
        Amf0DynamicOutput output(*this);
        callDynamicPropertyWriter(&output, writer, object);
        return;
    }
    OxmCore* core = m_toplevel->core();
    // Enumeration starts from 0 and is over when the next index is no longer positive.
    for (int32_t index = object->nextNameIndex(0); index > 0 && !m_stream.failed(); index = object->nextNameIndex(index)) {
        Atom value = object->nextValue(index);
        if (isFunctionValue(value))
            continue;
        String* name = enumeratedNameString(core, object->nextName(index));
        // The empty name is the object end.
        if (name->isEmpty())
            continue;
        writeUtf(name);
        writeAtom(value);
    }
}

void Amf0AtomWriter::writeObjectEnd()
{
    // An empty name, which is just a zero length, followed by the end marker: bytes 00 00 09.
    m_stream.writeU16(0);
    m_stream.writeU8(kAmf0ObjectEnd);
}

} // namespace qorex
