/*
 * Connects the AMF3 serialiser and deserialiser to the object model: it creates containers from
 * the toplevel's builtin classes, classifies values by their native type, and calls script
 * methods. The three calls out to script share one pattern: a new stream object is created
 * unbound, a StreamBinding attaches the serialiser to it, and the method is called through the
 * object's bindings. When the call returns or throws, the stream object is detached again.
 */
#include "vm/builtins/amf3/Amf3Types.h"

#include "vm/builtins/amf3/DynamicPropertyOutputObject.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectInputObject.h"
#include "vm/builtins/amf3/ObjectOutputObject.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

namespace {

// Binds 'stream' to 'object' for one call and unbinds it however the call ends.
template<class Object, class Stream>
class StreamBinding {
public:
    StreamBinding(Object* object, Stream* stream) : m_object(object) { object->setStream(stream); }
    // Script may keep the stream object after the call, when the serialiser can already be gone.
    // Clearing the pointer here also covers a call that ends in an exception.
    ~StreamBinding() { m_object->setStream(nullptr); }
    // A copy would detach the stream when it was destroyed, while the call could still be running.
    StreamBinding(const StreamBinding&) = delete;
    StreamBinding& operator=(const StreamBinding&) = delete;

private:
    Object* m_object;
};

template<class Class>
Class& builtinClassAs(Toplevel* toplevel, BuiltinClassId id)
{
    // The cast is unchecked: 'id' must be the id of the very class given as Class.
    return *static_cast<Class*>(toplevel->getBuiltinClass(id));
}

// 'name' in the public namespace of every API version: script classes of any
// version declare these methods.
Multiname publicName(OxmCore* core, const char* name)
{
    return Multiname(CoreNamespaces::of(core).getPublicNamespace(kMaxApiVersion), CoreStrings::of(core).internConstantString(name));
}

// Called through the object's bindings, as script code calls a method
// (no method closure is made); TypeError 1006 for a value that is not a function.
Atom callMethodNamed(OxmObject* object, const char* name, int32_t argc, Atom* argv)
{
    return callPropertyByBinding(object, publicName(object->core(), name), argc, argv);
}

void callMethodNamed(OxmObject* object, const char* name, Atom argument)
{
    // The first entry is the receiver and is not counted in argc, so one argument makes an array
    // of two.
    Atom argv[2] = {object->atom(), argument};
    callMethodNamed(object, name, 1, argv);
}

bool hasMethodNamed(OxmObject* object, const char* name)
{
    Namespace* ns = nullptr;
    Binding b = object->traits()->getTraitsBindings()->findBindingByName(CoreStrings::of(object->core()).internConstantString(name), &ns);
    // Only a method declared in the type counts; a slot or dynamic property that holds a function
    // gives false.
    return bindingKind(b) == BindingKind::Method;
}

} // namespace

// 'capacity' only reserves room. The deserialiser makes its tables with 64 and fills them by push,
// and takes their length as the bound for valid references.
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

// The numbers must stay equal to kVectorInt to kVectorObject in Amf3Markers.h. The result 0 is the
// marker of undefined, so it cannot be mistaken for a vector kind. A null object fails each cast
// and gives 0 too.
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
    // A missing interface class or a null type answers false.
    return contract && type && type->isSubtypeOf(contract->ivtable()->traits());
}

String* elementAliasOf(Toplevel* toplevel, ObjectVectorObject* vector)
{
    Traits* element = vector->elementType();
    if (!element)
        element = builtinTraits(toplevel->core(), BuiltinType::Object);
    return toplevel->getAliasFromTraits(element);
}

bool isFunctionValue(Atom value)
{
    // The kind of atom is tested first, since the pointer may be taken as an object only for an
    // object atom.
    return isObjectAtom(value) && dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(value)) != nullptr;
}

String* enumeratedNameString(OxmCore* core, Atom name)
{
    if (isStringAtom(name))
        return atomPointer<String>(name);
    if (isIntegerAtom(name))
        return core->intToString(integerAtomValue(name));
    return core->atomToString(name);
}

void callWriteExternal(ObjectSerializer* serializer, OxmObject* object)
{
    Toplevel* toplevel = serializer->toplevel();
    auto* output = ObjectOutputObject::create(toplevel->getBuiltinClass(BuiltinClassId::ObjectOutput), nullptr);
    // Each call has its own output object, so when writeExternal writes another externalizable
    // value, the end of the inner call leaves the outer binding in place.
    StreamBinding binding(output, serializer);
    callMethodNamed(object, "writeExternal", output->atom());
}

void callReadExternal(ObjectDeserializer* deserializer, OxmObject* object)
{
    Toplevel* toplevel = deserializer->toplevel();
    auto* input = ObjectInputObject::create(toplevel->getBuiltinClass(BuiltinClassId::ObjectInput), nullptr);
    // The script's reads go through the same deserialiser, so they take bytes from the same input
    // and share its reference tables.
    StreamBinding binding(input, deserializer);
    callMethodNamed(object, "readExternal", input->atom());
}

void callDynamicPropertyWriter(ObjectSerializer* serializer, OxmObject* writer, OxmObject* object)
{
    constexpr const char* kName = "writeDynamicProperties";
    const bool isMethod = hasMethodNamed(writer, kName);
    // For a method the property is not fetched; callMethodNamed finds it again through the
    // bindings.
    Atom function = isMethod ? kUndefinedAtom : getPropertyByBinding(writer, publicName(writer->core(), kName));
    if (!isMethod && !isObjectAtom(function))
        return;
    Toplevel* toplevel = serializer->toplevel();
    auto* output =
        DynamicPropertyOutputObject::create(toplevel->getBuiltinClass(BuiltinClassId::DynamicPropertyOutput), nullptr);
    StreamBinding binding(output, serializer);
    // The writer is the receiver; the two counted arguments are the object and the output. Both
    // ways of calling below use this layout.
    Atom argv[3] = {writer->atom(), object->atom(), output->atom()};
    if (isMethod)
        callMethodNamed(writer, kName, 2, argv);
    else
        atomPointer<OxmObject>(function)->call(2, argv);
}

} // namespace qorex
