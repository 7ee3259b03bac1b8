#include "vm/builtins/amf3/ObjectSerializer.h"


#include "vm/builtins/amf3/Amf3Markers.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/DynamicPropertyOutputObject.h"
#include "vm/builtins/amf3/ObjectEncodingClass.h"
#include "vm/builtins/amf3/ObjectOutputObject.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/typedesc/SealedMembers.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

using namespace amf3;

namespace {

constexpr uint32_t kTableCapacityWords = 16;

} // namespace

ObjectSerializer::ObjectSerializer(Toplevel* toplevel, DataOutput& output)
    : m_toplevel(toplevel),
      m_output(output),
      m_stringTable(HeapHashtable::create(toplevel->gc(), kTableCapacityWords)),
      m_objectTable(HeapHashtable::create(toplevel->gc(), kTableCapacityWords)),
      m_traitsHolder(newAmf3Array(toplevel, 0))
{
    setObjectEncoding(3);
    setEndian(Endian::Big);
}

OxmCore* ObjectSerializer::core() const { return m_output.core(); }

void ObjectSerializer::write(const void* source, uint32_t count) { m_output.write(source, count); }

bool ObjectSerializer::writeAtomHook(Atom) { return false; }

void ObjectSerializer::writeDynamicProperty(String* name, Atom value)
{
    if (!name)
        m_toplevel->throwTypeError(kNullParameter, core()->strings().internConstantString("name"));
    writeString(name);
    writeAtom(value);
}

void ObjectSerializer::writeU29(uint32_t v)
{
    uint8_t bytes[4];
    uint32_t n;
    if (v < 0x80) {
        bytes[0] = uint8_t(v);
        n = 1;
    } else if (v < 0x4000) {
        bytes[0] = uint8_t((v >> 7) | 0x80);
        bytes[1] = uint8_t(v & 0x7F);
        n = 2;
    } else if (v < 0x200000) {
        bytes[0] = uint8_t((v >> 14) | 0x80);
        bytes[1] = uint8_t(((v >> 7) & 0x7F) | 0x80);
        bytes[2] = uint8_t(v & 0x7F);
        n = 3;
    } else if (v <= kU29Max) {
        bytes[0] = uint8_t((v >> 22) | 0x80);
        bytes[1] = uint8_t(((v >> 15) & 0x7F) | 0x80);
        bytes[2] = uint8_t(((v >> 8) & 0x7F) | 0x80);
        bytes[3] = uint8_t(v & 0xFF);
        n = 4;
    } else {
        m_toplevel->throwRangeError(kIndexOutOfBounds);
    }
    write(bytes, n);
}

void ObjectSerializer::writeString(String* s)
{
    if (s->isEmpty()) {
        writeU29(1);
        return;
    }
    String* interned = core()->strings().internString(s);
    Atom index = m_stringTable->get(interned->toAtom());
    if (isIntegerAtom(index)) {
        writeU29(uint32_t(integerAtomValue(index)) << 1);
        return;
    }
    m_stringTable->add(interned->toAtom(), core()->intToAtom(int32_t(m_stringCount++)));
    StringUtf8Copy utf8(interned);
    writeU29(uint32_t(utf8.length()) << 1 | 1);
    write(utf8.data(), uint32_t(utf8.length()));
}

void ObjectSerializer::writeAtom(Atom value)
{
    core()->stackOverflowCheck();
    if (writeAtomHook(value))
        return;
    if (value == kUndefinedAtom) {
        writeByte(kUndefined);
        return;
    }
    if (isNullAtom(value)) {
        writeByte(kNull);
        return;
    }
    switch (atomTag(value)) {
    case AtomTag::kString:
        writeByte(kString);
        writeString(atomPointer<String>(value));
        return;
    case AtomTag::kBoolean:
        writeByte(value == kTrueAtom ? kTrue : kFalse);
        return;
    case AtomTag::kInteger:
        writeByte(kInteger);
        writeU29(uint32_t(integerAtomValue(value)) & kU29Max);
        return;
    case AtomTag::kDouble:
        writeByte(kDouble);
        writeDouble(boxedDoubleValue(value));
        return;
    case AtomTag::kObject:
        if (isFunctionValue(value)) {
            writeByte(kUndefined);
            return;
        }
        writeObjectValue(atomPointer<OxmObject>(value));
        return;
    default:
        m_toplevel->throwArgumentError(kInvalidParameter);
    }
}

bool ObjectSerializer::writeReference(OxmObject* object)
{
    Atom index = m_objectTable->get(object->atom());
    if (isIntegerAtom(index)) {
        writeU29(uint32_t(integerAtomValue(index)) << 1);
        return true;
    }
    m_objectTable->add(object->atom(), core()->intToAtom(int32_t(m_objectCount++)));
    return false;
}

void ObjectSerializer::writeObjectValue(OxmObject* object)
{
    if (XMLObject::fromAtom(object->atom())) {
        writeByte(kXML);
        if (!writeReference(object))
            writeXML(object);
    } else if (auto* array = dynamic_cast<ArrayObject*>(object)) {
        writeByte(kArray);
        if (!writeReference(object))
            writeArray(array);
    } else if (dynamic_cast<ByteArrayObject*>(object)) {
        writeByte(kByteArray);
        if (!writeReference(object))
            writeByteArray(object);
    } else if (auto* date = dynamic_cast<DateObject*>(object)) {
        writeByte(kDate);
        if (!writeReference(object)) {
            writeU29(1);
            writeDouble(date->date().getTime());
        }
    } else if (dynamic_cast<DictionaryObject*>(object)) {
        writeByte(kDictionary);
        if (!writeReference(object))
            writeDictionary(object);
    } else if (uint8_t marker = vectorMarkerOf(object)) {
        writeByte(marker);
        if (!writeReference(object))
            writeVector(object, marker);
    } else {
        writeAsObject(object);
    }
}

void ObjectSerializer::writeAsObject(OxmObject* object)
{
    writeByte(kObject);
    if (!writeReference(object))
        writePlainObject(object);
}

void ObjectSerializer::writeXML(OxmObject* object)
{
    String* text = XMLObject::fromAtom(object->atom())->toXMLString();
    StringUtf8Copy utf8(text);
    writeU29(uint32_t(utf8.length()) << 1 | 1);
    write(utf8.data(), uint32_t(utf8.length()));
}

// Holes end the dense part; a Function in it ends it there and is left
// out; later elements travel as named entries.
void ObjectSerializer::writeArray(ArrayObject* array)
{
    const uint32_t count = array->getLength();
    uint32_t denseLimit = 0;
    while (denseLimit < count && array->hasUintProperty(denseLimit))
        ++denseLimit;
    int32_t index = array->nextNameIndex(0);
    uint32_t dense = 0;
    for (; index > 0 && dense < denseLimit; index = array->nextNameIndex(index)) {
        if (isFunctionValue(array->nextValue(index)))
            break;
        ++dense;
    }
    writeU29(dense << 1 | 1);
    for (; index > 0; index = array->nextNameIndex(index)) {
        Atom value = array->nextValue(index);
        if (isFunctionValue(value))
            continue;
        writeString(enumeratedNameString(core(), array->nextName(index)));
        writeAtom(value);
    }
    writeU29(1);
    for (uint32_t i = 0; i < dense; ++i)
        writeAtom(array->getUintProperty(i));
}

uint32_t ObjectSerializer::traitsOf(OxmObject* object, bool& isNew)
{
    Traits* type = object->traits();
    for (uint32_t i = 0; i < m_traits.size(); ++i) {
        if (m_traits[i].type == type) {
            isNew = false;
            return i;
        }
    }
    isNew = true;
    Atom hold = object->atom();
    m_traitsHolder->push(&hold, 1);
    String* alias = m_toplevel->getAliasFromTraits(type);
    hold = alias->toAtom();
    m_traitsHolder->push(&hold, 1);
    TraitsEntry entry{type, m_traitsHolder->getLength(), 0, type->isDynamic(), isExternalizable(m_toplevel, type)};
    if (entry.externalizable) {
        if (alias->isEmpty())
            m_toplevel->throwArgumentError(kInvalidParameter);
    } else {
        entry.count = appendSealedMembers(m_toplevel, object->atom(), MemberAccess::ReadWrite, m_traitsHolder);
    }
    m_traits.push_back(entry);
    return uint32_t(m_traits.size() - 1);
}

void ObjectSerializer::writePlainObject(OxmObject* object)
{
    bool isNew = false;
    const uint32_t index = traitsOf(object, isNew);
    const TraitsEntry entry = m_traits[index];
    if (!isNew) {
        writeU29(index << 2 | 1);
    } else {
        writeU29(entry.count << 4 | uint32_t(entry.dynamic) << 3 | (entry.externalizable ? 7 : 3));
        writeString(atomPointer<String>(m_traitsHolder->getUintProperty(entry.first - 1)));
        for (uint32_t i = 0; i < entry.count; ++i)
            writeString(atomPointer<String>(m_traitsHolder->getUintProperty(entry.first + i)));
    }
    if (entry.externalizable) {
        callWriteExternal(this, object);
        return;
    }
    for (uint32_t i = 0; i < entry.count; ++i) {
        Atom name = m_traitsHolder->getUintProperty(entry.first + i);
        writeAtom(getPropertyByBinding(object, Multiname(m_toplevel->core()->namespaces().getPublicNamespace(kMaxApiVersion), atomPointer<String>(name))));
    }
    if (entry.dynamic)
        writeDynamicPart(object);
}

void ObjectSerializer::writeDynamicPart(OxmObject* object)
{
    OxmObject* writer = ObjectEncodingClass::dynamicPropertyWriterOf(m_toplevel);
    if (writer) {
        callDynamicPropertyWriter(this, writer, object);
    } else {
        for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
            Atom value = object->nextValue(index);
            if (isFunctionValue(value))
                continue;
            String* name = enumeratedNameString(core(), object->nextName(index));
            if (name->isEmpty())
                continue;
            writeString(name);
            writeAtom(value);
        }
    }
    writeU29(1);
}

void ObjectSerializer::writeByteArray(OxmObject* object)
{
    const ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(object)->array()->buffer();
    const uint32_t length = buffer.getLength();
    writeU29(length << 1 | 1);
    if (length)
        write(buffer.getData(), length);
}

void ObjectSerializer::writeVector(OxmObject* object, uint8_t marker)
{
    switch (marker) {
    case kVectorInt: {
        auto* v = static_cast<IntVectorObject*>(object);
        writeU29(v->length() << 1 | 1);
        writeByte(v->isFixed());
        for (uint32_t i = 0; i < v->length(); ++i)
            writeInt(v->getAt(i));
        return;
    }
    case kVectorUint: {
        auto* v = static_cast<UIntVectorObject*>(object);
        writeU29(v->length() << 1 | 1);
        writeByte(v->isFixed());
        for (uint32_t i = 0; i < v->length(); ++i)
            writeInt(int32_t(v->getAt(i)));
        return;
    }
    case kVectorDouble: {
        auto* v = static_cast<DoubleVectorObject*>(object);
        writeU29(v->length() << 1 | 1);
        writeByte(v->isFixed());
        for (uint32_t i = 0; i < v->length(); ++i)
            writeDouble(v->getAt(i));
        return;
    }
    default: {
        auto* v = static_cast<ObjectVectorObject*>(object);
        writeU29(v->length() << 1 | 1);
        writeByte(v->isFixed());
        writeString(elementAliasOf(m_toplevel, v));
        for (uint32_t i = 0; i < v->length(); ++i)
            writeAtom(v->getAt(i));
        return;
    }
    }
}

// The live entries are taken first into a collected array, which holds their
// keys strongly: writing allocates, and a collection in the middle must not
// drop a weakly held key after the count was written. Entries whose key has
// already been collected are neither counted nor written.
void ObjectSerializer::writeDictionary(OxmObject* object)
{
    ArrayObject* entries = newAmf3Array(m_toplevel, 0);
    for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
        Atom pair[2] = { object->nextName(index), object->nextValue(index) };
        if (!isNullOrUndefinedAtom(pair[0]))
            entries->push(pair, 2);
    }
    uint32_t count = entries->getLength() / 2;
    writeU29(count << 1 | 1);
    writeByte(static_cast<DictionaryObject*>(object)->hasWeakKeys() ? 1 : 0);
    for (uint32_t i = 0; i < count; ++i) {
        Atom key = entries->getUintProperty(2 * i);
        if (isIntegerAtom(key))
            key = core()->intToString(integerAtomValue(key))->toAtom();
        writeAtom(key);
        writeAtom(entries->getUintProperty(2 * i + 1));
    }
}

} // namespace qorex
