/*
 * Decodes AMF3 values from a DataInput into VM objects. readAtom takes a marker byte and readValue
 * picks the reader for it; containers call readAtom again for their contents. Strings, objects and
 * traits each have a table filled in reading order, and later references are indexes into them, so
 * each inline value must be entered exactly once and at the right moment. Lengths are checked
 * against the bytes left before storage is made. A failed property assignment is printed and
 * skipped, while malformed input throws.
 */
#include "vm/builtins/amf3/ObjectDeserializer.h"


#include "vm/builtins/amf3/Amf3Markers.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/date/Date.h"
#include "vm/builtins/dictionary/DictionaryClass.h"
#include "vm/builtins/dictionary/DictionaryObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <memory>

namespace qorex {

using namespace amf3;

ObjectDeserializer::ObjectDeserializer(Toplevel* toplevel, DataInput& input)
    : m_toplevel(toplevel),
      m_input(input),
      m_strings(newAmf3Array(toplevel, 64)),
      m_objects(newAmf3Array(toplevel, 64)),
      m_traitsHolder(newAmf3Array(toplevel, 0))
{
    // Both settings are made on this reader and not on 'm_input'. AMF3 stores its multi-byte
    // numbers in big-endian order, which readInt and readDouble need.
    setObjectEncoding(3);
    setEndian(Endian::Big);
}

OxmCore* ObjectDeserializer::core() const { return m_input.core(); }
uint32_t ObjectDeserializer::available() { return m_input.available(); }
void ObjectDeserializer::read(void* destination, uint32_t count) { m_input.read(destination, count); }
bool ObjectDeserializer::readAtomHook(uint8_t, Atom*) { return false; }

// Up to three bytes give seven bits each, with the high bit saying that another follows. 81 00
// gives 1 << 7 | 0 = 128.
uint32_t ObjectDeserializer::readU29()
{
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t b = readUnsignedByte();
        if (!(b & 0x80))
            return value << 7 | b;
        value = value << 7 | (b & 0x7F);
    }
    // A fourth byte has no continuation flag and gives all eight bits: 21 + 8 = 29, so FF FF FF FF
    // gives 0x1FFFFFFF, which is kU29Max.
    return value << 8 | readUnsignedByte();
}

void ObjectDeserializer::checkCount(uint32_t count, uint32_t minBytes)
{
    // 'minBytes' is the least an element can take, so this stops a huge count in a short input
    // before memory is reserved for it. Passing does not prove that the elements are complete. The
    // product is made in 64 bits because it could wrap in 32.
    if (uint64_t(count) * minBytes > available())
        throwEOFError();
}

String* ObjectDeserializer::readText(uint32_t length)
{
    checkCount(length, 1);
    // The extra byte holds the terminator. With nothrow, a failed allocation becomes a script
    // memory error, and the unique_ptr frees the buffer if read throws.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(length) + 1]);
    if (!buffer)
        throwMemoryError();
    read(buffer.get(), length);
    buffer[length] = 0;
    return core()->strings().newStringUTF8(buffer.get(), int32_t(length));
}

String* ObjectDeserializer::readString()
{
    uint32_t u = readU29();
    // A clear low bit means a reference: u = 4 is string 2 of the table. A set one gives the byte
    // length: u = 7 means three bytes of text follow.
    if (!(u & 1)) {
        if ((u >> 1) >= m_strings->getLength())
            m_toplevel->throwRangeError(kIndexOutOfBounds);
        return atomPointer<String>(m_strings->getUintProperty(u >> 1));
    }
    // The empty string is not entered in the table; pushing it would shift the index of each later
    // string.
    if (u == 1)
        return core()->strings().internConstantString("");
    String* s = readText(u >> 1);
    Atom a = s->toAtom();
    m_strings->push(&a, 1);
    return s;
}

Atom ObjectDeserializer::readAtom()
{
    // Nested containers recurse through here, so the depth of the input is limited by this check.
    core()->stackOverflowCheck();
    uint8_t marker = uint8_t(readUnsignedByte());
    Atom result = kUndefinedAtom;
    if (readAtomHook(marker, &result))
        return result;
    return readValue(marker);
}

Atom ObjectDeserializer::readValue(uint8_t marker)
{
    switch (marker) {
    case kUndefined:
        return kUndefinedAtom;
    case kNull:
        return kNullObjectAtom;
    case kFalse:
        return kFalseAtom;
    case kTrue:
        return kTrueAtom;
    case kInteger: {
        uint32_t u = readU29();
        // Moves bit 28 into the sign bit and back to extend the sign: 0x1FFFFFFF becomes
        // 0xFFFFFFF8 and then -1.
        return core()->intToAtom(int32_t(u << 3) >> 3);
    }
    case kDouble:
        return core()->doubleToAtom(readDouble());
    case kString:
        return readString()->toAtom();
    case kXMLDocument:
    case kXML:
        return readXML(readU29());
    case kDate:
        return readDate(readU29());
    case kArray:
        return readArray(readU29());
    case kObject:
        return readObjectBody(readU29());
    case kByteArray:
        return readByteArray(readU29());
    case kVectorInt:
    case kVectorUint:
    case kVectorDouble:
    case kVectorObject:
        return readVector(marker, readU29());
    case kDictionary:
        return readDictionary(readU29());
    // These two markers are accepted only as references to objects already read; an inline value
    // is an ArgumentError.
    case 18:
    case 19: {
        uint32_t u = readU29();
        if (!(u & 1))
            return objectReference(u);
        m_toplevel->throwArgumentError(kInvalidParameter);
    }
    default:
        m_toplevel->throwRangeError(kIndexOutOfBounds);
    }
}

Atom ObjectDeserializer::objectReference(uint32_t u)
{
    // One table serves all object kinds, from XML and dates to dictionaries. Only entries made so
    // far can be referred to.
    if ((u >> 1) >= m_objects->getLength())
        m_toplevel->throwRangeError(kIndexOutOfBounds);
    return m_objects->getUintProperty(u >> 1);
}

void ObjectDeserializer::addObject(Atom object) { m_objects->push(&object, 1); }

Atom ObjectDeserializer::readXML(uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    // The text is read directly and not by readString, so it does not enter the string table.
    Atom text = readText(u >> 1)->toAtom();
    ClassClosure* xml = m_toplevel->getBuiltinClass(BuiltinClassId::XML);
    Atom argv[2] = {xml->atom(), text};
    Atom value = xml->construct(1, argv);
    addObject(value);
    return value;
}

// A Date of the time read, made by the Date class (an out-of-range or NaN
// time gives an invalid date).
Atom ObjectDeserializer::readDate(uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    double t = readDouble();
    t = Date::timeClip(t);
    ClassClosure* date = m_toplevel->getBuiltinClass(BuiltinClassId::Date);
    Atom argv[2] = {date->atom(), core()->doubleToAtom(t)};
    Atom value = date->construct(1, argv);
    addObject(value);
    return value;
}

Atom ObjectDeserializer::readArray(uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    const uint32_t dense = u >> 1;
    checkCount(dense, 1);
    ArrayObject* array = newAmf3Array(m_toplevel, dense);
    // Entered before its contents are read, so that an element can refer to the array itself and
    // the array's index is lower than its children's.
    addObject(array->atom());
    // Named members come first and end at an empty name; the dense ones follow. After the marker,
    // 05 01 04 01 04 02 means two dense elements, no names, then the integers 1 and 2.
    for (String* name = readString(); !name->isEmpty(); name = readString())
        setProperty(array, core()->strings().internString(name)->toAtom(), readAtom(), Member::Dynamic);
    for (uint32_t i = 0; i < dense; ++i)
        array->setUintProperty(i, readAtom());
    return array->atom();
}

uint32_t ObjectDeserializer::readTraits(uint32_t u)
{
    // Bit 0 is already known to be set. With bit 1 clear the rest is a traits index: u = 9 refers
    // to entry 2. Otherwise the flags and name count follow: u = 43 is dynamic, not
    // externalizable, with 43 >> 4 = 2 names.
    if ((u & 3) == 1) {
        if ((u >> 2) >= m_traits.size())
            m_toplevel->throwRangeError(kIndexOutOfBounds);
        return u >> 2;
    }
    const bool externalizable = (u & 4) != 0;
    const bool dynamic = (u & 8) != 0;
    const uint32_t count = u >> 4;
    String* alias = core()->strings().internString(readString());
    ClassClosure* cls = m_toplevel->classForAlias(alias);
    if (externalizable && !isExternalizable(m_toplevel, cls->ivtable()->traits()))
        m_toplevel->throwArgumentError(kNotExternalizable, alias);
    checkCount(count, 1);
    // The class goes into the collected array as well, since the entry holds only a plain pointer
    // to it.
    Atom hold = cls->atom();
    m_traitsHolder->push(&hold, 1);
    // 'first' is taken after the class is pushed and before the names. In an empty holder the
    // class is at 0, 'first' is 1 and two names take 1 and 2; the next class is then at 3.
    TraitsEntry entry{cls, m_traitsHolder->getLength(), count, dynamic, externalizable};
    for (uint32_t i = 0; i < count; ++i) {
        Atom name = core()->strings().internString(readString())->toAtom();
        m_traitsHolder->push(&name, 1);
    }
    m_traits.push_back(entry);
    return uint32_t(m_traits.size() - 1);
}

Atom ObjectDeserializer::readObjectBody(uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    // The entry is copied because nested objects can add traits, and the growing vector would
    // leave a reference dangling.
    const TraitsEntry entry = m_traits[readTraits(u)];
    Atom argv[1] = {entry.cls->atom()};
    Atom made = entry.cls->construct(0, argv);
    // Entered before any property or readExternal call, so that the contents can refer back to
    // this object.
    addObject(made);
    if (!isObjectAtom(made))
        return made;
    OxmObject* object = atomPointer<OxmObject>(made);
    // The whole body belongs to the script's readExternal; no sealed or dynamic members are read
    // after it.
    if (entry.externalizable) {
        callReadExternal(this, object);
        return made;
    }
    // Sealed values come without names, in the order of the names in the traits.
    for (uint32_t i = 0; i < entry.count; ++i) {
        Atom name = m_traitsHolder->getUintProperty(entry.first + i);
        setProperty(object, name, readAtom(), Member::Sealed);
    }
    if (entry.dynamic) {
        for (String* name = readString(); !name->isEmpty(); name = readString())
            setProperty(object, core()->strings().internString(name)->toAtom(), readAtom(), Member::Dynamic);
    }
    return made;
}

// The value has been read before this is called, so a setter that throws or a missing property
// loses only that one assignment and the stream stays in step. Errors from reading the value arise
// outside this try and end the whole read.
void ObjectDeserializer::setProperty(OxmObject* object, Atom name, Atom value, Member member)
{
    ExceptionFrame frame(core());
    try {
        // Sealed names are looked up as public names through the type's bindings; dynamic ones are
        // set by the atom itself.
        if (member == Member::Sealed)
            setPropertyByBinding(object, Multiname(m_toplevel->core()->namespaces().getPublicNamespace(kMaxApiVersion), atomPointer<String>(name)), value);
        else
            object->setAtomProperty(name, value);
        return;
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    Exception* e = core()->errors().pendingException();
    core()->console().writeString(core()->atomToString(e->atom())).writeChar('\n');
}

Atom ObjectDeserializer::readByteArray(uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    const uint32_t length = u >> 1;
    checkCount(length, 1);
    auto* cls = m_toplevel->getBuiltinClass(BuiltinClassId::ByteArray);
    ByteArrayObject* bytes = ByteArrayObject::create(cls);
    addObject(bytes->atom());
    ByteArrayBuffer& buffer = bytes->array()->buffer();
    buffer.setLength(length);
    // An empty array has nothing to copy, so its data pointer is not asked for.
    if (length)
        read(buffer.getWritableData(), length);
    return bytes->atom();
}

Atom ObjectDeserializer::readVector(uint8_t marker, uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    const uint32_t length = u >> 1;
    // The flag byte comes before the elements, but is applied only once they have been stored.
    const bool fixed = readUnsignedByte() != 0;
    switch (marker) {
    case kVectorInt: {
        checkCount(length, 4);
        auto* v = newIntVector(m_toplevel, length);
        addObject(v->atom());
        for (uint32_t i = 0; i < length; ++i)
            v->setAt(i, readInt());
        v->setFixed(fixed);
        return v->atom();
    }
    case kVectorUint: {
        checkCount(length, 4);
        auto* v = newUIntVector(m_toplevel, length);
        addObject(v->atom());
        // The cast keeps the bits: FF FF FF FF is read as -1 and stored as 4294967295.
        for (uint32_t i = 0; i < length; ++i)
            v->setAt(i, uint32_t(readInt()));
        v->setFixed(fixed);
        return v->atom();
    }
    case kVectorDouble: {
        checkCount(length, 8);
        auto* v = newDoubleVector(m_toplevel, length);
        addObject(v->atom());
        for (uint32_t i = 0; i < length; ++i)
            v->setAt(i, readDouble());
        v->setFixed(fixed);
        return v->atom();
    }
    default: {
        String* typeName = core()->strings().internString(readString());
        // An element may be as short as its marker byte, so one byte each is the most that can be
        // demanded.
        checkCount(length, 1);
        ClassClosure* elementClass =
            typeName == core()->strings().internConstantString("*") ? nullptr : m_toplevel->classForAlias(typeName);
        auto* vectors = static_cast<VectorClass*>(m_toplevel->getBuiltinClass(BuiltinClassId::Vector));
        OxmObject* v = vectors->newVector(elementClass, length);
        // Elements are full values and may refer to this vector, so it must be in the table before
        // the first is read.
        addObject(v->atom());
        for (uint32_t i = 0; i < length; ++i)
            v->setUintProperty(i, readAtom());
        if (auto* typed = dynamic_cast<ObjectVectorObject*>(v))
            typed->setFixed(fixed);
        return v->atom();
    }
    }
}

Atom ObjectDeserializer::readDictionary(uint32_t u)
{
    if (!(u & 1))
        return objectReference(u);
    const uint32_t count = u >> 1;
    const bool weakKeys = readUnsignedByte() != 0;
    // A key and a value take at least one byte each: three entries need six bytes.
    checkCount(count, 2);
    // What the Dictionary constructor does, without running script code.
    ClassClosure* cls = m_toplevel->getBuiltinClass(BuiltinClassId::Dictionary);
    auto* dictionary = static_cast<DictionaryObject*>(DictionaryClass::createInstance(cls));
    dictionary->init(weakKeys);
    Atom made = dictionary->atom();
    addObject(made);
    for (uint32_t i = 0; i < count; ++i) {
        // The key has its own statement so that it is read before the value, as the stream has
        // them.
        Atom key = readAtom();
        // String keys are interned before use and object keys are used as they are. Any other key,
        // such as an integer, is refused with an ArgumentError.
        if (isStringAtom(key))
            key = core()->strings().internString(atomPointer<String>(key))->toAtom();
        else if (!isObjectAtom(key))
            m_toplevel->throwArgumentError(kInvalidParameter);
        dictionary->setAtomProperty(key, readAtom());
    }
    return made;
}

} // namespace qorex
