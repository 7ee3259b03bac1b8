#include "vm/builtins/vector/TypedVectorClass.h"

#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <new>

namespace qorex {

using KKgc::GC;

template<class Store>
TypedVectorClass<Store>* TypedVectorClass<Store>::create(GC* gc, DispatchTable* cvtable, OxmObject* prototype)
{
    auto* cls = new (OxmObject::allocate(gc, cvtable, sizeof(TypedVectorClass))) TypedVectorClass(cvtable);
    cls->setPrototype(prototype);
    return cls;
}

template<class Store>
TypedVectorClass<Store>::TypedVectorClass(DispatchTable* cvtable)
    : ClassClosure(cvtable, &ClassClosure::corruptCreateInstance)
{
}

template<class Store>
typename TypedVectorClass<Store>::Vector* TypedVectorClass<Store>::newVector(uint32_t length, bool fixed)
{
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
        c->throwErrorV(BuiltinClassId::ArgumentError, 1063, typeNameOf(this), c->internInt(2), c->internInt(argc));
    uint32_t length = argc >= 1 ? uint32_t(c->atomToInt32(argv[1])) : 0;
    bool fixed = argc >= 2 && c->atomToBoolean(argv[2]);
    return newVector(length, fixed)->atom();
}

template<class Store>
Atom TypedVectorClass<Store>::call(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    // 1.
    if (argc != 1)
        c->throwErrorV(BuiltinClassId::ArgumentError, object_error::kClassCoercionArgumentCount, c->internInt(argc));
    Atom value = argv[1];
    // 2.
    if (Vector* same = Vector::fromAtom(value); same && same->vtable() == ivtable())
        return value;
    // 3.
    if (!isObjectAtom(value))
        c->throwErrorV(BuiltinClassId::TypeError, object_error::kCoercionFailed, valueText(c, value),
                       typeText(c, ivtable()->traits()));
    // 4.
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
    v->spliceHelper(0, count, 0, source->atom(), 0);
    return v;
}

template class TypedVectorClass<IntVectorStore>;
template class TypedVectorClass<UIntVectorStore>;
template class TypedVectorClass<DoubleVectorStore>;

} // namespace qorex
