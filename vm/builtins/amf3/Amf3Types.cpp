#include "vm/builtins/amf3/Amf3Types.h"

#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/objectio/DynamicPropertyOutputObject.h"
#include "vm/builtins/objectio/ObjectInputObject.h"
#include "vm/builtins/objectio/ObjectOutputObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

// Binds 'stream' to 'object' for one call and unbinds it however the call ends.
template<class Object, class Stream>
class StreamBinding {
public:
    StreamBinding(Object* object, Stream* stream) : m_object(object) { object->setStream(stream); }
    ~StreamBinding() { m_object->setStream(nullptr); }
    StreamBinding(const StreamBinding&) = delete;
    StreamBinding& operator=(const StreamBinding&) = delete;

private:
    Object* m_object;
};

template<class Class>
Class& builtinClassAs(Toplevel* toplevel, BuiltinClassId id)
{
    return *static_cast<Class*>(toplevel->getBuiltinClass(id));
}

void callMethodNamed(OxmObject* object, const char* name, Atom argument)
{
    Atom method = object->getAtomProperty(object->core()->internConstantString(name)->toAtom());
    if (!isObjectAtom(method))
        object->toplevel()->throwTypeError(1006, object->core()->internConstantString(name));   // not a function
    Atom argv[2] = {object->atom(), argument};
    atomPointer<OxmObject>(method)->call(1, argv);
}

} // namespace

ArrayObject* newAmf3Array(Toplevel* toplevel, uint32_t capacity)
{
    ClassClosure* array = toplevel->getBuiltinClass(BuiltinClassId::Array);
    return ArrayObject::create(toplevel->gc(), array->ivtable(), array->prototype(), capacity);
}

IntVectorObject* newIntVector(Toplevel* toplevel, uint32_t length)
{
    return builtinClassAs<IntVectorClass>(toplevel, BuiltinClassId::VectorInt).newVector(length);
}

UIntVectorObject* newUIntVector(Toplevel* toplevel, uint32_t length)
{
    return builtinClassAs<UIntVectorClass>(toplevel, BuiltinClassId::VectorUint).newVector(length);
}

DoubleVectorObject* newDoubleVector(Toplevel* toplevel, uint32_t length)
{
    return builtinClassAs<DoubleVectorClass>(toplevel, BuiltinClassId::VectorDouble).newVector(length);
}

uint8_t vectorMarkerOf(OxmObject* object)
{
    if (dynamic_cast<IntVectorObject*>(object))
        return 13;
    if (dynamic_cast<UIntVectorObject*>(object))
        return 14;
    if (dynamic_cast<DoubleVectorObject*>(object))
        return 15;
    if (dynamic_cast<ObjectVectorObject*>(object))
        return 16;
    return 0;
}

bool isExternalizable(Toplevel* toplevel, Traits* type)
{
    ClassClosure* contract = toplevel->getBuiltinClass(BuiltinClassId::IExternalizable);
    return contract && type && type->isSubtypeOf(contract->ivtable()->traits());
}

String* elementAliasOf(Toplevel* toplevel, ObjectVectorObject* vector)
{
    Traits* element = vector->elementType();
    if (!element)
        element = builtinTraits(toplevel->core(), BuiltinType::Object);
    return toplevel->getAliasFromTraits(element);
}

void callWriteExternal(ObjectSerializer* serializer, OxmObject* object)
{
    Toplevel* toplevel = serializer->toplevel();
    auto* output = ObjectOutputObject::create(toplevel->getBuiltinClass(BuiltinClassId::ObjectOutput), nullptr);
    StreamBinding binding(output, serializer);
    callMethodNamed(object, "writeExternal", output->atom());
}

void callReadExternal(ObjectDeserializer* deserializer, OxmObject* object)
{
    Toplevel* toplevel = deserializer->toplevel();
    auto* input = ObjectInputObject::create(toplevel->getBuiltinClass(BuiltinClassId::ObjectInput), nullptr);
    StreamBinding binding(input, deserializer);
    callMethodNamed(object, "readExternal", input->atom());
}

void callDynamicPropertyWriter(ObjectSerializer* serializer, OxmObject* method, Atom writer, OxmObject* object)
{
    Toplevel* toplevel = serializer->toplevel();
    auto* output =
        DynamicPropertyOutputObject::create(toplevel->getBuiltinClass(BuiltinClassId::DynamicPropertyOutput), nullptr);
    StreamBinding binding(output, serializer);
    Atom argv[3] = {writer, object->atom(), output->atom()};
    method->call(2, argv);
}

} // namespace qorex
