// The compiled-code entries of the typed vectors and of Vector type
// application, declared with the rest of the run-time support in
// vm/exec/aot/AotRuntime.h.

#include "vm/exec/aot/AotRuntime.h"

#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/builtins/vector/VectorErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/aot/AotRuntimeSupport.h"

namespace qorex {

namespace {

// The int32 index an index value stands for; RangeError 1125 naming the
// value when it is no integral number in the int32 range.
int32_t convertedIndex(OxmObject* vector, uint32_t length, Atom index)
{
    // An integer atom needs no conversion, so the round-trip test below is skipped for it.
    if (isIntegerAtom(index))
        return int32_t(integerAtomValue(index));
    OxmCore* core = vector->core();
    double value = core->atomToNumber(index);
    int32_t asInt = OxmCore::doubleToInt32(value);
    // The round trip through int32 finds the values that are no index: 2.0 gives 2 and passes, 1.5
    // gives 1 and raises, 3000000000 raises because no int32 equals it, and NaN raises because it
    // equals nothing. A whole negative number such as -1 passes and is left to the vector's signed
    // accessors. The length serves just the error text.
    if (double(asInt) != value)
        throwVectorNameError(core, core->atomToString(index), length);
    return asInt;
}

template<class Vector>
typename Vector::Element getConverted(Vector* vector, Atom index)
{
    return vector->getAtSignedIndex(convertedIndex(vector, vector->length(), index));
}

// The index is converted before the store, so an index that raises here leaves the vector
// unwritten. The value arrives already in the element type.
template<class Vector>
void setConverted(Vector* vector, Atom index, typename Vector::Element value)
{
    vector->setAtSignedIndex(convertedIndex(vector, vector->length(), index), value);
}

} // namespace

// These six take an index that is already a uint32 and go straight to the vector's accessors; the
// Converted entries below take an atom and pass it through convertedIndex first.
int32_t AotRuntime::intVectorGet(IntVectorObject* vector, uint32_t index) { return vector->getAt(index); }
void AotRuntime::intVectorSet(IntVectorObject* vector, uint32_t index, int32_t value) { vector->setAt(index, value); }
uint32_t AotRuntime::uintVectorGet(UIntVectorObject* vector, uint32_t index) { return vector->getAt(index); }
void AotRuntime::uintVectorSet(UIntVectorObject* vector, uint32_t index, uint32_t value) { vector->setAt(index, value); }
double AotRuntime::doubleVectorGet(DoubleVectorObject* vector, uint32_t index) { return vector->getAt(index); }
void AotRuntime::doubleVectorSet(DoubleVectorObject* vector, uint32_t index, double value) { vector->setAt(index, value); }

int32_t AotRuntime::intVectorGetConverted(IntVectorObject* vector, Atom index) { return getConverted(vector, index); }
void AotRuntime::intVectorSetConverted(IntVectorObject* vector, Atom index, int32_t value)
{
    setConverted(vector, index, value);
}
uint32_t AotRuntime::uintVectorGetConverted(UIntVectorObject* vector, Atom index) { return getConverted(vector, index); }
double AotRuntime::doubleVectorGetConverted(DoubleVectorObject* vector, Atom index) { return getConverted(vector, index); }
void AotRuntime::doubleVectorSetConverted(DoubleVectorObject* vector, Atom index, double value)
{
    setConverted(vector, index, value);
}

Atom AotRuntime::applyTypeToVector(MethodFrame* frame, Atom factory, int32_t argc, Atom* argv)
{
    Toplevel* toplevel = aot::toplevelOf(frame);
    OxmObject* object = isObjectAtom(factory) ? atomPointer<OxmObject>(factory) : nullptr;
    // A factory that is no object leaves a null pointer, for which dynamic_cast also answers null,
    // so both failures meet in one TypeError. A TypedVectorClass derives directly from
    // ClassClosure, not from VectorClass, so applying a type to the class of Vector.<int> ends
    // there too.
    auto* vector = dynamic_cast<VectorClass*>(object);
    if (!vector)
        toplevel->throwTypeError(kNotParameterized);
    return vector->applyTypeArgs(argc, argv);
}

} // namespace qorex
