#include "vm/builtins/bytes/ByteArrayObject.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCMemoryVisitor.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayClass.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <new>
#include <optional>

namespace qorex {

using KKgc::GC;

namespace {

// Compatibility bit 0x800: has-property answers for the array's own bytes and properties only.
constexpr uint32_t kOwnHasProperty = 0x800;

// The byte an index name addresses: an integer atom (a negative one is a
// very large index) or a canonical array index string.
std::optional<uint32_t> byteIndexOf(Atom name)
{
    if (isIntegerAtom(name))
        return uint32_t(integerAtomValue(name));
    uint32_t index = 0;
    if (isStringAtom(name) && String::parseIndex(atomPointer<String>(name), index))
        return index;
    return std::nullopt;
}

std::optional<uint32_t> byteIndexOf(const Multiname& name)
{
    if (!OxmObject::isPublicSimpleName(name))
        return std::nullopt;
    return byteIndexOf(Atom(name.name()) | AtomTag::kString);
}

} // namespace

OxmObject* ByteArrayObject::createInstance(ClassClosure* cls) { return create(cls); }

ByteArrayObject* ByteArrayObject::create(ClassClosure* cls)
{
    // Subclasses share the ByteArray class's default encoding.
    auto* arrays = dynamic_cast<ByteArrayClass*>(cls);
    if (!arrays && cls->toplevel())
        arrays = dynamic_cast<ByteArrayClass*>(cls->toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    ByteArray* array = ByteArray::create(cls->core(), arrays ? arrays->get_defaultObjectEncoding() : 3);
    DispatchTable* ivtable = cls->ivtable();
    void* memory = OxmObject::allocate(cls->gc(), ivtable, sizeof(ByteArrayObject));
    auto* object = new (memory) ByteArrayObject(ivtable, cls->prototype(), array);
    object->host().newByteArray(object);
    return object;
}

ByteArrayObject::ByteArrayObject(DispatchTable* vtable, OxmObject* prototype, ByteArray* array)
    : OxmObject(vtable, prototype)
{
    GC::writeBarrier(gc(), this, &m_array, array);
}

ByteArrayObject::ByteArrayObject(DispatchTable* vtable, OxmObject* prototype)
    : OxmObject(vtable, prototype)
{
    ByteArrayClass* arrays = byteArrayClass();
    ByteArray* array = ByteArray::create(core(), arrays ? arrays->get_defaultObjectEncoding() : kDefaultObjectEncoding);
    GC::writeBarrier(gc(), this, &m_array, array);
    host().newByteArray(this);
}

bool ByteArrayObject::gcTrace(GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_array);   // null only while the factory's constructor makes it
    return false;
}

uint64_t ByteArrayObject::bytesUsed() const
{
    return sizeof(ByteArrayObject) + m_array->buffer().storageBytesUsed();
}

void ByteArrayObject::visitDynamicProperties(void (*visitor)(AtomHashtable*, void*), void* context)
{
    if (KKgc::GCMemoryVisitor* memory = gc()->memoryVisitor())
        memory->visitStorage(this, m_array->buffer().getData(), m_array->buffer().storageBytesUsed());
    OxmObject::visitDynamicProperties(visitor, context);
}

ByteArrayClass* ByteArrayObject::byteArrayClass() const
{
    Toplevel* t = toplevel();
    return t ? dynamic_cast<ByteArrayClass*>(t->getBuiltinClass(BuiltinClassId::ByteArray)) : nullptr;
}

ByteStreamHost& ByteArrayObject::host() const
{
    // An embedding's toplevel may bring its own; else the class's.
    if (Toplevel* t = toplevel()) {
        if (ByteStreamHost* own = t->byteStreamHost())
            return *own;
    }
    ByteArrayClass* cls = byteArrayClass();
    return cls ? cls->host() : ByteStreamHost::vmHost();
}

// ---- Index access. ----

Atom ByteArrayObject::getAtomProperty(Atom name)
{
    if (auto index = byteIndexOf(name))
        return getUintProperty(*index);
    return OxmObject::getAtomProperty(name);
}

void ByteArrayObject::setAtomProperty(Atom name, Atom value)
{
    if (auto index = byteIndexOf(name))
        return setUintProperty(*index, value);
    OxmObject::setAtomProperty(name, value);
}

bool ByteArrayObject::hasAtomProperty(Atom name)
{
    auto index = byteIndexOf(name);
    if (index)
        return hasUintProperty(*index);
    if (OxmObject::hasAtomProperty(name))
        return true;
    // Older content: whatever a read finds along the prototype chain.
    if (core()->currentCompatibilityFlags().has(kOwnHasProperty))
        return false;
    Atom value = kUndefinedAtom;
    return findInChain(this, normalizeKey(name), &value) && value != kUndefinedAtom;
}

Atom ByteArrayObject::getMultinameProperty(const Multiname& name)
{
    if (auto index = byteIndexOf(name))
        return getUintProperty(*index);
    return OxmObject::getMultinameProperty(name);
}

void ByteArrayObject::setMultinameProperty(const Multiname& name, Atom value)
{
    if (auto index = byteIndexOf(name))
        return setUintProperty(*index, value);
    OxmObject::setMultinameProperty(name, value);
}

bool ByteArrayObject::hasMultinameProperty(const Multiname& name)
{
    if (auto index = byteIndexOf(name))
        return hasUintProperty(*index);
    return OxmObject::hasMultinameProperty(name);
}

Atom ByteArrayObject::getUintProperty(uint32_t index) { return m_array->getIndex(index); }

void ByteArrayObject::setUintProperty(uint32_t index, Atom value)
{
    m_array->setIndex(index, core()->atomToInt32(value));
}

bool ByteArrayObject::hasUintProperty(uint32_t index) { return m_array->hasIndex(index); }

// ---- Natives. ----

uint32_t ByteArrayObject::get_length() { return m_array->length(); }
void ByteArrayObject::set_length(uint32_t value) { m_array->setLength(value); }
uint32_t ByteArrayObject::get_position() { return m_array->position(); }
void ByteArrayObject::set_position(uint32_t offset) { m_array->setPosition(offset); }
uint32_t ByteArrayObject::get_bytesAvailable() { return m_array->bytesAvailable(); }
uint32_t ByteArrayObject::get_objectEncoding() { return m_array->objectEncoding(); }
void ByteArrayObject::set_objectEncoding(uint32_t version) { m_array->setObjectEncoding(version); }
String* ByteArrayObject::get_endian() { return m_array->endian(); }
void ByteArrayObject::set_endian(String* type) { m_array->setEndian(type); }
bool ByteArrayObject::get_shareable() { return m_array->shareable(); }
void ByteArrayObject::set_shareable(bool newValue) { m_array->setShareable(newValue); }

void ByteArrayObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    m_array->readBytes(bytes ? bytes->m_array : nullptr, offset, length);
}
DataInput& ByteArrayObject::dataInput() { return m_array->buffer(); }
DataOutput& ByteArrayObject::dataOutput() { return m_array->buffer(); }
String* ByteArrayObject::readMultiByte(uint32_t length, String* charSet) { return m_array->readMultiByte(length, charSet); }
Atom ByteArrayObject::readObject() { return host().readObject(toplevel(), m_array->buffer(), m_array->objectEncoding()); }

void ByteArrayObject::writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    m_array->writeBytes(bytes ? bytes->m_array : nullptr, offset, length);
}
void ByteArrayObject::writeMultiByte(String* value, String* charSet) { m_array->writeMultiByte(value, charSet); }
void ByteArrayObject::writeUTF(String* value) { m_array->writeUTF(value); }
void ByteArrayObject::writeUTFBytes(String* value) { m_array->writeUTFBytes(value); }
void ByteArrayObject::writeObject(Atom object)
{
    host().writeObject(toplevel(), m_array->buffer(), m_array->objectEncoding(), object);
}

void ByteArrayObject::_compress(String* algorithm) { m_array->compress(algorithm); }
void ByteArrayObject::_uncompress(String* algorithm) { m_array->uncompress(algorithm); }
String* ByteArrayObject::_toString() { return m_array->toString(host()); }
void ByteArrayObject::clear() { m_array->clear(); }

int32_t ByteArrayObject::atomicCompareAndSwapIntAt(int32_t byteIndex, int32_t expectedValue, int32_t newValue)
{
    return m_array->atomicCompareAndSwapIntAt(byteIndex, expectedValue, newValue);
}

int32_t ByteArrayObject::atomicCompareAndSwapLength(int32_t expectedLength, int32_t newLength)
{
    return m_array->atomicCompareAndSwapLength(expectedLength, newLength);
}

} // namespace qorex
