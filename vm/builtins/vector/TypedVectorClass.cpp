/*
 * Implements one class object template for the four element stores, which are instantiated at the
 * end. Vectors made here all come from newVector, whether they start from constructor arguments, a
 * coercion call or an array-like source. The element type is the state that tells one atom vector
 * class from another; it is a collected pointer, so it is stored through the write barrier and
 * marked in gcTrace. The callback and sort natives keep nothing in the class and hand the vector
 * on to Array's implementations.
 */
#include "vm/builtins/vector/TypedVectorClass.h"

#include "gc/collector/GC.h"
#include "vm/core/arrays/ArrayCallbackNatives.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArraySort.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <new>

namespace qorex {

using KKgc::GC;

namespace {

// Atom vectors reach the default case and get Object.
constexpr BuiltinClassId elementClassOf(BuiltinClassId vectorClass)
{
    switch (vectorClass) {
    case BuiltinClassId::VectorInt: return BuiltinClassId::Int;
    case BuiltinClassId::VectorUint: return BuiltinClassId::Uint;
    case BuiltinClassId::VectorDouble: return BuiltinClassId::Number;
    default: return BuiltinClassId::Object;
    }
}

} // namespace

template<class Store>
TypedVectorClass<Store>* TypedVectorClass<Store>::create(DispatchTable* cvtable)
{
    auto* cls = newBuiltinClassObject<TypedVectorClass>(cvtable, &ClassClosure::corruptCreateInstance);
    cvtable->toplevel()->builtinClasses()->setClass(kBuiltinId, cls);
    return cls;
}

// The form for applied types: the class is not registered under kBuiltinId, since every Vector.<T>
// over atoms has the same id and would compete for the one entry. The constructor used here leaves
// the element type null, so it is set afterwards.
template<class Store>
TypedVectorClass<Store>* TypedVectorClass<Store>::create(GC* gc, DispatchTable* cvtable, OxmObject* prototype,
                                                         Traits* elementType)
{
    auto* cls = new (OxmObject::allocate(gc, cvtable, sizeof(TypedVectorClass))) TypedVectorClass(cvtable);
    cls->setPrototype(prototype);
    cls->setElementType(elementType);
    return cls;
}

template<class Store>
TypedVectorClass<Store>::TypedVectorClass(DispatchTable* cvtable)
    : ClassClosure(cvtable, &ClassClosure::corruptCreateInstance)
{
}

template<class Store>
TypedVectorClass<Store>::TypedVectorClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
    ClassClosure* element = cvtable->toplevel()->getBuiltinClass(elementClassOf(kBuiltinId));
    // If the element's builtin class or its instance table is not there, the element type stays
    // null, which accepts any value.
    setElementType(element && element->ivtable() ? element->ivtable()->traits() : nullptr);
}

template<class Store>
TypedVectorClass<Store>::~TypedVectorClass()
{
    m_elementType = nullptr;
}

template<class Store>
bool TypedVectorClass<Store>::gcTrace(GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    // The base traces its own fields; a collected pointer added to this class has to be marked
    // here as well.
    gc->markPointer(m_elementType);
    return false;
}

template<class Store>
void TypedVectorClass<Store>::setElementType(Traits* type)
{
    // The class may already have been marked when the type changes, so a plain store could hide
    // the new type from a collection in progress.
    GC::writeBarrier(gc(), this, &m_elementType, type);
}

template<class Store>
typename TypedVectorClass<Store>::Vector* TypedVectorClass<Store>::newVector(uint32_t length, bool fixed)
{
    // The vector starts empty and not fixed, whatever was asked for. The fixed flag goes on last,
    // because the length of a fixed vector may not change.
    Vector* v = Vector::create(gc(), ivtable(), prototype(), 0, false);
    v->setVectorClass(this);
    if (length)
        v->setLength(length);
    v->setFixed(fixed);
    return v;
}

template<class Store>
Atom TypedVectorClass<Store>::construct(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    if (argc > 2)
        c->errors().throwErrorV(BuiltinClassId::ArgumentError, kArgumentCountMismatch, typeNameOf(this), c->strings().internInt(2), c->strings().internInt(argc));
    // The arguments start at argv[1], as argv[0] holds the receiver. The unsigned cast turns a
    // length of -1 into 4294967295 instead of a small or negative one.
    uint32_t length = argc >= 1 ? uint32_t(c->atomToInt32(argv[1])) : 0;
    bool fixed = argc >= 2 && c->atomToBoolean(argv[2]);
    return newVector(length, fixed)->atom();
}

template<class Store>
Atom TypedVectorClass<Store>::call(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    // Coercion takes one value: a vector of this type as it is, an object by its elements.
    if (argc != 1)
        c->errors().throwErrorV(BuiltinClassId::ArgumentError, kClassCoercionArgumentCount, c->strings().internInt(argc));
    Atom value = argv[1];
    // Applied vector types share one C++ class, so fromAtom alone could not tell a Vector.<A> from
    // a Vector.<B>; the test against this class's instance table does. A vector of another type
    // goes on to be copied as an array-like object.
    if (Vector::fromAtom(value) && Vector::isOfType(value, ivtable()))
        return value;
    if (!isObjectAtom(value))
        c->errors().throwErrorV(BuiltinClassId::TypeError, kCoercionFailed, valueText(c, value),
                       typeText(c, ivtable()->traits()));
    OxmObject* source = atomPointer<OxmObject>(value);
    return createFromArrayLike(source, source->getLengthProperty())->atom();
}

template<class Store>
typename TypedVectorClass<Store>::Vector* TypedVectorClass<Store>::createFromArrayLike(OxmObject* source, uint32_t count)
{
    // An outside length beyond the limit is an error, not the heap abort.
    if (count > KKgc::ListLimits::kMaxLength)
        throwVectorLengthError(core(), count);
    Vector* v = newVector();
    // Inserts 'count' elements at index 0, deletes none and reads the source from offset 0: a
    // source of length 3 fills slots 0 to 2. The result is not fixed.
    v->_spliceHelper(0, count, 0, source->atom(), 0);
    return v;
}

template<class Store>
bool TypedVectorClass<Store>::_every(Atom o, FunctionObject* callback, Atom thisObject)
{
    return array_natives::every(core(), o, callback, thisObject);
}

template<class Store>
void TypedVectorClass<Store>::_forEach(Atom o, FunctionObject* callback, Atom thisObject)
{
    array_natives::forEach(core(), o, callback, thisObject);
}

template<class Store>
bool TypedVectorClass<Store>::_some(Atom o, FunctionObject* callback, Atom thisObject)
{
    return array_natives::some(core(), o, callback, thisObject);
}

template<class Store>
Atom TypedVectorClass<Store>::_sort(Atom o, ArrayObject* args)
{
    ClassClosure* arrayClass = toplevel()->getBuiltinClass(BuiltinClassId::Array);
    // The maker carries Array's instance table and prototype, not this class's, so an array the
    // sort has to create is a plain Array and not a vector.
    ArrayMaker maker{gc(), arrayClass->ivtable(), arrayClass->prototype()};
    return array_natives::sortWithArguments(core(), maker, o, args, core()->defaultCompatibility());
}

// The member definitions are in this source file and the header declares these instantiations
// extern, so other users link to the ones made here. A new store needs a line in both places.
template class TypedVectorClass<IntVectorStore>;
template class TypedVectorClass<UIntVectorStore>;
template class TypedVectorClass<DoubleVectorStore>;
template class TypedVectorClass<ObjectVectorStore>;

} // namespace qorex
