/*
 * Codes script values as AMF0 in both directions with the same methods: writeValue asks reading()
 * which way the data goes and then branches on the marker. Going out, markerOf chooses the marker
 * from the value; coming in, it is the first byte after the name. Objects and arrays are numbered
 * in the order they begin, in m_written when writing and in m_read when reading, and both sides
 * must count alike for references to match. The shared object methods wrap the same value coding
 * in their own records and keep the change bits of each member.
 */
#include "legacy/amf0/Amf0Writer.h"

#include "legacy/natives/XMLNatives.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/ConversionRules.h"
#include "legacy/objects/DateArithmetic.h"
#include "legacy/objects/DateObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

#include <cmath>
#include <limits>
#include <unordered_set>

namespace legacy {

namespace {

constexpr uint8_t kXmlDocumentKind = 10;
// The two bits are cleared together before new ones are set.
constexpr uint16_t kSharedBits = ScriptVariable::kSharedChanged | ScriptVariable::kSharedSent;

// Packs the two flags into the byte used in the records: 1 for changed, 2 for sent, 3 for both.
uint8_t sharedBitsOf(const ScriptVariable& slot)
{
    return uint8_t(((slot.attributes & ScriptVariable::kSharedChanged) ? 1 : 0)
        | ((slot.attributes & ScriptVariable::kSharedSent) ? 2 : 0));
}

// The inverse of sharedBitsOf. Only the two shared flags are replaced; others, such as DontEnum,
// stay.
void setSharedBits(ScriptVariable& slot, uint8_t bits)
{
    slot.clearFlags(kSharedBits);
    if (bits & 1)
        slot.addFlags(ScriptVariable::kSharedChanged);
    if (bits & 2)
        slot.addFlags(ScriptVariable::kSharedSent);
}

bool isFunctionValue(const ScriptAtom& value)
{
    const ScriptObject* object = value.objectValue();
    return object && object->isFunction();
}

// A member the codec leaves out: deleted, DontEnum, a function, or the
// prototype link (which a prototype made by a plain store holds as an
// enumerable member; it is no part of the value).
bool skipped(const ScriptVariable& slot)
{
    // Emptiness is tested first, so the value and the name are looked at only in a slot that is in
    // use.
    return slot.isEmpty() || (slot.attributes & ScriptVariable::kDontEnum) || isFunctionValue(slot.value)
        || slot.name->text == "__proto__";
}

// The text of a string up to its first zero byte.
std::string_view textToZero(const ScriptString* string)
{
    // Without a zero byte find gives npos and the whole text remains. The result is a view into
    // the string and is good only as long as the string lives.
    std::string_view text = string->text;
    return text.substr(0, text.find('\0'));
}

// An empty name passes too, as the loop finds nothing against it.
bool allDigits(std::string_view name)
{
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// classes may be null; typed objects are then written as plain ones.
Amf0Writer::Amf0Writer(ScriptHeap& heap, bool strictArrays, const Amf0ClassLookup* classes)
    : m_heap(heap)
    , m_classes(classes)
    , m_strictArrays(strictArrays)
{
}

Amf0Writer::Amf0Writer(const uint8_t* data, size_t length, ScriptHeap& heap, const Amf0ClassLookup* classes)
    : m_heap(heap)
    , m_stream(data, length)
    , m_classes(classes)
{
}

Amf0Writer::~Amf0Writer() = default;

// The tables and the counter belong together. An entry left in m_written would produce a reference
// to an object the next message does not contain.
void Amf0Writer::resetReferences()
{
    m_written.clear();
    m_writtenCount = 0;
    m_read.clear();
    m_held.clear();
}

// The value travels through a slot without a name and is copied back, which is how a read result
// reaches the caller. With reset false the next value may still refer to objects of this one.
uint8_t Amf0Writer::writeTopValue(ScriptAtom& value, bool reset)
{
    Amf0Slot slot;
    slot.value = value;
    const uint8_t marker = writeValue(slot, false);
    value = slot.value;
    if (reset)
        resetReferences();
    return marker;
}

uint8_t Amf0Writer::writeMember(Amf0Slot& slot, bool reset)
{
    const uint8_t marker = writeValue(slot, true);
    if (reset)
        resetReferences();
    return marker;
}

// Members the codec leaves out don't count: an array with "0", "1" and a function "sum" is still
// strict, but one with a number under "name" is not.
bool Amf0Writer::strictArrayOf(ScriptObject* array) const
{
    const ScriptVariable* slots = array->slots();
    for (uint32_t i = 0; i < array->slotCount(); ++i)
        if (!skipped(slots[i]) && !allDigits(slots[i].name->text))
            return false;
    return true;
}

// className is filled only when the result is the typed object marker; writeValue passes it on to
// be written.
uint8_t Amf0Writer::markerOf(const ScriptAtom& value, std::string& className) const
{
    switch (value.typeCode()) {
    case ScriptAtom::kIntegerType:
    case ScriptAtom::kNumberType:
        return kAmf0Number;
    case ScriptAtom::kUndefinedType:
    case ScriptAtom::kMovieClipType:
        return kAmf0Undefined;
    case ScriptAtom::kStringType:
    case ScriptAtom::kNameType:
        // The length is taken after the cut at a zero byte, because writeText sends the cut text.
        return textToZero(value.stringRep()).size() < kReferableObjects ? kAmf0String : kAmf0LongString;
    case ScriptAtom::kNullType:
        return kAmf0Null;
    case ScriptAtom::kBooleanType:
        return kAmf0Boolean;
    case ScriptAtom::kObjectType:
        break;
    default:
        return kAmf0Unsupported;
    }
    ScriptObject* object = value.objectValue();
    if (!object)
        return kAmf0Undefined;
    // Checked before the kind, so an object that contains itself ends in a reference and not in
    // endless nesting. An object whose index is too large for a reference is written out in full
    // again.
    auto known = m_written.find(object);
    if (known != m_written.end() && known->second < kReferableObjects)
        return kAmf0Reference;
    switch (object->kind()) {
    case ScriptObject::kPlainKind: {
        const ScriptVariable* constructor = object->findVariableByName("constructor");
        if (!constructor)
            constructor = object->findVariableByName("__constructor__");
        const ScriptObject* function = constructor ? constructor->value.objectValue() : nullptr;
        if (function && function->isFunction() && m_classes) {
            // The name is used only if it also leads back to a constructor, since readObject looks
            // the class up by name. Otherwise the object goes out as a plain one.
            className = m_classes->registeredName(function);
            if (!className.empty() && m_classes->constructorFor(className))
                return kAmf0TypedObject;
            className.clear();
        }
        return kAmf0Object;
    }
    case ScriptObject::kArrayKind:
        // Strict arrays need both the setting and names made of digits alone; other arrays keep
        // their named members as ECMA arrays.
        return m_strictArrays && strictArrayOf(object) ? kAmf0StrictArray : kAmf0EcmaArray;
    case ScriptObject::kDateKind:
        return kAmf0Date;
    case kXmlDocumentKind:
        return kAmf0XmlDocument;
    case ScriptObject::kScriptValueKind:
        return kAmf0SwitchToAmf3;
    default:
        return kAmf0Unsupported;
    }
}

void Amf0Writer::writeName(const ScriptAtom& name)
{
    const ScriptString* string = name.stringRep();
    // A name too long for its length field fails the message.
    m_stream.writeString(string ? textToZero(string) : std::string_view(), Amf0StringKind::Short);
}

ScriptAtom Amf0Writer::readName()
{
    // Up to a zero byte, as the text of a value.
    const std::string text = m_stream.readString(Amf0StringKind::Short);
    ScriptAtom name;
    name.setName(m_heap, std::string_view(text).substr(0, text.find('\0')));
    return name;
}

// Codes one value, after its name if withName is set. The returned marker lets the reading loops
// recognise the object end, which arrives as a member of its own.
uint8_t Amf0Writer::writeValue(Amf0Slot& slot, bool withName)
{
    uint8_t marker;
    std::string className;
    if (reading()) {
        if (withName)
            slot.name = readName();
        marker = m_stream.readU8();
        if (m_stream.failed())
            return marker;
    } else {
        marker = markerOf(slot.value, className);
        // Only these four kinds lead back into writeValue, so only they are limited. At the limit
        // undefined is written in place of the object and m_nestingCapped records it; readObject
        // applies the same limit.
        const bool nests = marker == kAmf0Object || marker == kAmf0TypedObject || marker == kAmf0EcmaArray
            || marker == kAmf0StrictArray;
        if (nests && m_depth >= kMaxNesting) {
            m_nestingCapped = true;
            marker = kAmf0Undefined;
        }
        if (withName)
            writeName(slot.name);
        // The name has gone out, but no marker is written here before writeScriptValue takes over.
        // When reading, the marker has been consumed and the switch below leads to the same
        // method.
        if (marker == kAmf0SwitchToAmf3) {
            writeScriptValue(slot);
            return marker;
        }
        m_stream.writeU8(marker);
    }

    switch (marker) {
    case kAmf0Number:
        if (reading()) {
            // Read into a local first, so a message that breaks off leaves the slot's value as it
            // was.
            const double number = m_stream.readDouble();
            if (!m_stream.failed())
                slot.value.setNumber(m_heap, number);
        } else
            m_stream.writeDouble(slot.value.numberValue());
        break;
    case kAmf0Boolean:
        if (reading()) {
            const uint8_t flag = m_stream.readU8();
            if (!m_stream.failed())
                slot.value.setBoolean(flag != 0);
        } else
            m_stream.writeU8(slot.value.booleanValue() ? 1 : 0);
        break;
    case kAmf0Null:
        if (reading())
            slot.value.setNull();
        break;
    case kAmf0Undefined:
    case kAmf0Unsupported:
        if (reading())
            slot.value.setUndefined();
        break;
    case kAmf0String:
    // markerOf never gives this marker, so it is met only when reading, where its content is taken
    // as a short string.
    case kAmf0MovieClip:
    case kAmf0LongString:
        if (reading())
            readText(slot, marker == kAmf0LongString ? Amf0StringKind::Long : Amf0StringKind::Short);
        else
            writeText(slot.value, marker);
        break;
    case kAmf0Reference:
        if (reading()) {
            // The object may still be in the middle of being read, since readObject lists it
            // before its members. An index beyond the list leaves the value unchanged.
            const uint16_t index = m_stream.readU16();
            if (!m_stream.failed() && index < m_read.size())
                slot.value = ScriptAtom::object(m_read[index].get());
        } else {
            // at() finds the object, and the cast loses nothing, because markerOf gives this
            // marker only for a known object with an index below the limit.
            m_stream.writeU16(uint16_t(m_written.at(slot.value.objectValue())));
        }
        break;
    case kAmf0Date:
        writeDate(slot);
        break;
    case kAmf0XmlDocument:
        writeXML(slot);
        break;
    case kAmf0TypedObject:
        if (reading())
            readTypedObject(slot);
        else
            writeTypedObject(slot, className);
        break;
    case kAmf0Object:
    case kAmf0EcmaArray:
    case kAmf0StrictArray:
        if (reading())
            readObject(slot, marker);
        else
            writeObject(slot, marker, className);
        break;
    case kAmf0SwitchToAmf3:
        writeScriptValue(slot);
        break;
    default:
        // The object end goes back to the caller; a record set and markers
        // past 0x11 leave the value as it is.
        break;
    }
    return marker;
}

void Amf0Writer::writeText(const ScriptAtom& value, uint8_t marker)
{
    m_stream.writeString(textToZero(value.stringRep()),
        marker == kAmf0LongString ? Amf0StringKind::Long : Amf0StringKind::Short);
}

void Amf0Writer::readText(Amf0Slot& slot, Amf0StringKind kind)
{
    const std::string text = m_stream.readString(kind);
    if (m_stream.failed())
        return;
    // A zero byte ends the text, as it ends the C string a value is made of.
    slot.value.setStringRep(m_heap.newString(std::string_view(text).substr(0, text.find('\0')),
        !textIsUTF8(m_heap.contentVersion())));
}

void Amf0Writer::writeDate(Amf0Slot& slot)
{
    if (!reading()) {
        // An object without a usable time is written as 0.
        const double time = dateTimeOf(slot.value.objectValue()).value_or(0);
        m_stream.writeDouble(time);
        // Minutes from local time to UTC, so a zone east of UTC is negative.
        const double minutes = dateTimeZoneMinutes(time);
        // Passing through int16_t keeps the sign in two's complement: -120 minutes go out as
        // 65416. A minutes value that is not finite becomes 0, because converting it to an integer
        // is undefined.
        m_stream.writeU16(uint16_t(int16_t(std::isfinite(minutes) ? minutes : 0)));
        return;
    }
    const double time = m_stream.readDouble();
    // The zone is read only to move past its two bytes; the time alone fixes the moment.
    m_stream.readU16();
    if (m_stream.failed())
        return;
    // The global Date class is tried first, and a date made directly takes its place if that gives
    // nothing. setDateTime then puts the time on either one.
    ScriptObject* date = constructGlobalByName(m_heap, "Date", m_heap.makeObject());
    if (!date)
        date = makeDateObject(m_heap, time);
    setDateTime(date, time);
    // Kept in m_held and not in m_read: writeDate gives dates no index, so counting them here
    // would shift later references.
    m_held.emplace_back(date);
    slot.value = ScriptAtom::object(date);
}

void Amf0Writer::writeXML(Amf0Slot& slot)
{
    if (!reading()) {
        // The document travels as its text with a long length field.
        m_stream.writeString(xmlTextOf(m_heap, slot.value.objectValue()), Amf0StringKind::Long);
        return;
    }
    const std::string text = m_stream.readString(Amf0StringKind::Long);
    if (m_stream.failed())
        return;
    ScriptObject* document = m_heap.makeObject();
    // Held before it is parsed, and also without an index. The slot gets the document only if
    // parsing succeeds.
    m_held.emplace_back(document);
    xmltree::makeInstanceOfGlobal(m_heap, document, "XML");
    if (makeXmlDocument(m_heap, document, text))
        slot.value = ScriptAtom::object(document);
}

void Amf0Writer::writeTypedObject(Amf0Slot& slot, const std::string& className)
{
    writeObject(slot, kAmf0TypedObject, className);
}

void Amf0Writer::readTypedObject(Amf0Slot& slot) { readObject(slot, kAmf0TypedObject); }

// Called as an object begins, before its members: if A holds B, A gets 0 and B gets 1, the order
// in which readObject fills m_read.
void Amf0Writer::remember(ScriptObject* object)
{
    // A later index replaces an earlier one that no reference can carry.
    m_written[object] = m_writtenCount++;
}

void Amf0Writer::writeObject(Amf0Slot& slot, uint8_t marker, const std::string& className)
{
    ScriptObject* object = slot.value.objectValue();
    remember(object);
    ++m_depth;
    // Arrays start with their length. For a strict array it is the number of values that follow;
    // an ECMA array still ends with the end marker.
    if (marker == kAmf0EcmaArray || marker == kAmf0StrictArray)
        m_stream.writeU32(object->getLength());
    if (marker == kAmf0TypedObject)
        m_stream.writeString(className, Amf0StringKind::Short);
    if (marker == kAmf0StrictArray) {
        writeStrictElements(object);
    } else {
        writeObjectMembers(object);
        // The end looks like a member with an empty name whose marker is the object end, so the
        // reading loop needs no special case to reach it.
        m_stream.writeU16(0);
        m_stream.writeU8(kAmf0ObjectEnd);
    }
    --m_depth;
}

// Writes exactly one value for each index, because the reader counts values. With length 3 and
// only "0" and "2" present, a fresh slot stands in for "1".
void Amf0Writer::writeStrictElements(ScriptObject* array)
{
    const uint32_t length = array->getLength();
    for (uint32_t i = 0; i < length && !m_stream.failed(); ++i) {
        const ScriptVariable* member = array->findVariable(std::to_string(i));
        Amf0Slot element;
        if (member && !skipped(*member))
            element.value = member->value;
        writeValue(element, false);
    }
}

// Inherited members are written as if they were the object's own. The walk starts at the object,
// so the nearest member of a name wins, and kMaxPrototypes ends it even if the chain loops.
void Amf0Writer::writeObjectMembers(ScriptObject* object)
{
    const bool caseSensitive = m_heap.caseSensitive();
    std::unordered_set<const ScriptString*> written;
    int prototypes = 0;
    for (ScriptObject* holder = object; holder && prototypes <= ScriptObject::kMaxPrototypes;
        holder = holder->getProto(), ++prototypes) {
        const ScriptVariable* slots = holder->slots();
        for (uint32_t i = 0; i < holder->slotCount() && !m_stream.failed(); ++i) {
            const ScriptVariable& member = slots[i];
            // Tested before the name is recorded, so a left-out member does not hide one of the
            // same name further up the chain.
            if (skipped(member))
                continue;
            // Where case does not matter, the caseless form is the key, so "Name" on the object
            // hides "name" on its prototype. The set compares pointers, so equal names must share
            // one string.
            const ScriptString* key = caseSensitive || !member.name->caseless ? member.name : member.name->caseless;
            if (!written.insert(key).second)
                continue;
            Amf0Slot item;
            item.name = member.nameAtom();
            item.value = member.value;
            writeValue(item, true);
        }
    }
}

void Amf0Writer::readObject(Amf0Slot& slot, uint8_t marker)
{
    // Skipping one byte more than remains goes past the end, and the loops of the enclosing
    // objects stop once the stream has failed.
    if (m_depth >= kMaxNesting) {
        // Deeper than any message needs: the whole message is dropped.
        m_stream.skip(m_stream.remaining() + 1);
        return;
    }
    ScriptObject* object = nullptr;
    ScriptObject* constructor = nullptr;
    uint32_t count = 0;
    if (marker == kAmf0Object) {
        object = m_heap.makeObject();
        xmltree::makeInstanceOfGlobal(m_heap, object, "Object");
    } else if (marker == kAmf0TypedObject) {
        object = m_heap.makeObject();
        const std::string className = m_stream.readString(Amf0StringKind::Short);
        // A class that is not known gives no constructor; the object is still built and keeps its
        // members.
        constructor = m_classes && !m_stream.failed() ? m_classes->constructorFor(className) : nullptr;
        if (constructor) {
            // The link to the constructor is hidden so that it does not show up among the members
            // that came in the message.
            if (ScriptVariable* member = object->setMemberByName("constructor", ScriptAtom::object(constructor)))
                member->addFlags(ScriptObject::kHidden);
            object->setProto(constructor->getMember("prototype").objectValue());
        } else if (m_heap.contentVersion() >= 8) {
            xmltree::makeInstanceOfGlobal(m_heap, object, "Object");
        }
    } else {
        object = m_heap.makeArray();
        // For a strict array this is also the number of values to read; an ECMA array only takes
        // its length from it.
        count = m_stream.readU32();
        object->setLength(count, true);
    }
    // Listed before any member is read, so a member can refer back to the object and the indexes
    // follow the order of remember.
    m_read.emplace_back(object);
    slot.value = ScriptAtom::object(object);
    ++m_depth;
    if (marker == kAmf0StrictArray) {
        for (uint32_t i = 0; i < count && !m_stream.failed(); ++i) {
            Amf0Slot element;
            writeValue(element, false);
            object->setElement(i, element.value);
        }
    } else {
        while (!m_stream.failed()) {
            Amf0Slot member;
            // The end marker is caught before anything is stored. Another value with an empty name
            // is read to stay in step and then dropped.
            if (writeValue(member, true) == kAmf0ObjectEnd)
                break;
            if (!m_stream.failed() && member.name.isNonEmptyName())
                object->setVariable(member.name, member.value);
        }
    }
    --m_depth;
    // The constructor runs last, so it finds the members in place, and it does not run for a
    // message that broke off.
    if (constructor && !m_stream.failed())
        constructWith(constructor, object);
}

// Writes the version and then a name, value and bits for each member, and tells whether there was
// any. No end marker follows, so the reader has to be given the end position.
bool Amf0Writer::writeSharedObjectData(Amf0SharedObject& so, bool reset)
{
    m_stream.writeU32(so.version);
    // The data object takes index 0 although it is not written as a value; readSharedObjectData
    // lists it in the same way.
    remember(so.data);
    bool any = false;
    const ScriptVariable* slots = so.data->slots();
    for (uint32_t i = 0; i < so.data->slotCount() && !m_stream.failed(); ++i) {
        const ScriptVariable& member = slots[i];
        // A DontEnum member is left out unless its value is undefined.
        if (member.isEmpty() || isFunctionValue(member.value)
            || ((member.attributes & ScriptVariable::kDontEnum) && !member.value.isUndefined()))
            continue;
        Amf0Slot item;
        item.name = member.nameAtom();
        item.value = member.value;
        writeValue(item, true);
        // The byte is written even when the flag suppresses the bits, because the reader expects
        // one after each value.
        m_stream.writeU8((so.flags & Amf0SharedObject::kNoMemberBits) ? 0 : sharedBitsOf(member));
        any = true;
    }
    if (reset)
        resetReferences();
    return any;
}

// end is a position in the stream and not a length.
void Amf0Writer::readSharedObjectData(Amf0SharedObject& so, uint64_t end, bool reset)
{
    so.version = m_stream.readU32();
    m_read.emplace_back(so.data);
    while (!m_stream.failed() && m_stream.position() < end) {
        Amf0Slot member;
        if (writeValue(member, true) == kAmf0ObjectEnd)
            break;
        member.sharedBits = m_stream.readU8();
        if (m_stream.failed() || !member.name.isNonEmptyName())
            break;
        if (!(so.flags & Amf0SharedObject::kNoMemberBits) && (member.sharedBits & 1))
            so.changesCameIn = true;
        // A member that came with either bit is marked changed and not sent: 2 or 3 becomes 1, and
        // 0 stays 0. writeSharedObjectChanges will then pick it up.
        if (ScriptVariable* stored = so.data->setVariable(member.name, member.value))
            setSharedBits(*stored, (member.sharedBits & 3) ? 1 : 0);
    }
    if (reset)
        resetReferences();
}

// Writes one event for each member that has changed and was not sent yet, and returns whether
// there was any.
bool Amf0Writer::writeSharedObjectChanges(Amf0SharedObject& so, bool reset)
{
    bool any = false;
    for (uint32_t i = 0; i < so.data->slotCount() && !m_stream.failed(); ++i) {
        // The slot array is looked up again for every member: writing runs
        // no script, but a change marks the slot in place.
        ScriptVariable& member = const_cast<ScriptVariable&>(so.data->slots()[i]);
        if (member.isEmpty() || isFunctionValue(member.value)
            || ((member.attributes & ScriptVariable::kDontEnum) && !member.value.isUndefined()))
            continue;
        // Only exactly 1 qualifies. The member is then set to 2, so a second call passes over it
        // until it is marked changed again.
        if (sharedBitsOf(member) != 1)
            continue;
        setSharedBits(member, 2);
        // Null counts as a removal like undefined, and such an event carries the name alone.
        const bool removal = member.value.isUndefined() || member.value.isNull();
        m_stream.writeU8(removal ? kRemoveEvent : kChangeEvent);
        const uint64_t lengthAt = m_stream.position();
        // The length is not known yet, so a zero holds its place until the patch below.
        m_stream.writeU32(0);
        Amf0Slot item;
        item.name = member.nameAtom();
        item.value = member.value;
        if (removal)
            writeName(item.name);
        else
            writeValue(item, true);
        // With reset set, each event numbers its objects from 0 and cannot refer to those of an
        // earlier event.
        if (reset)
            resetReferences();
        // The length leaves out its own four bytes: a field at 10 and an end at 25 give 11.
        m_stream.patchU32(lengthAt, uint32_t(m_stream.position() - lengthAt - 4));
        any = true;
    }
    return any;
}

} // namespace legacy
