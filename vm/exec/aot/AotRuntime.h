#pragma once
// The run-time entry points compiled method bodies call for everything
// that needs the VM: global definitions through the block's finddef cache,
// the exception protocol, object and closure creation, pool strings,
// late-bound access, calls, enumeration, operators and conversions, and
// the error throws. Most take the calling method's frame first and reach
// its environment, pool, core and Toplevel from it. Errors raised by the
// operations reached propagate unchanged; compiled code never continues
// after a throwing entry point.
//
// The typed Vector element entries and applyTypeToVector need the vector
// classes, which build on this library: they are defined with the vectors
// (vm/builtins/vector/AotVectorEntries.cpp) and link from vm_builtins.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ClassClosure;
class DispatchTable;
class ExceptionFrame;
class MethodEnv;
class MethodInfo;
class Multiname;
class Namespace;
class OxmCore;
class OxmObject;
class PoolObject;
class String;
class Traits;
struct CompiledBlockDescriptor;
struct MethodFrame;
struct IntVectorStore;
struct UIntVectorStore;
struct DoubleVectorStore;
template<class Store>
class TypedVectorObject;
using IntVectorObject = TypedVectorObject<IntVectorStore>;
using UIntVectorObject = TypedVectorObject<UIntVectorStore>;
using DoubleVectorObject = TypedVectorObject<DoubleVectorStore>;

// One entry of a compiled method's exception handler table: it covers the
// bytecode offsets from <= pc < to; 'nameIndex' is the pool multiname of the
// catch variable (0: none).
struct AotExceptionHandler {
    int32_t from;
    int32_t to;
    int32_t nameIndex;
    int32_t reserved0;
    int32_t reserved1;
};

class AotRuntime {
public:
    // Scope types and values of up to this many positions lie on the native stack.
    static constexpr int32_t kNativeScopeTypes = 1000;

    // ---- Frame, exceptions and creation (AotRuntimeFrames.cpp). ----
    // The pool made from 'descriptor's block for the core of 'pool' (the
    // last registered), or null.
    static PoolObject* findForCore(PoolObject* pool, const CompiledBlockDescriptor* descriptor);
    // Index 0 is the core's empty string, without touching the pool.
    static String* getPoolString(PoolObject* pool, uint32_t index);
    // Called when a throw reaches the method's exception frame: the first
    // entry covering 'pc' whose catch type (null: any) accepts the thrown
    // value, with that value in *exception and the frame protecting the
    // handler again; no entry: the exception goes on to the next frame.
    static int32_t findExceptionHandler(MethodEnv* env, ExceptionFrame* frame, int32_t pc, int32_t count,
                                        const AotExceptionHandler* table, Traits* const* catchTypes, Atom* exception);
    // Object's type for an entry without catch variable; for a named one a
    // new catch type whose one untyped slot is the variable (VerifyError
    // 1107 unless the name is a plain qualified name of the pool).
    static Traits* catchScopeTraits(MethodEnv* env, const AotExceptionHandler& entry);
    static Atom newCatch(MethodFrame* frame, Traits* type);
    // The activation, initialized by its table's initializer.
    static Atom newActivation(MethodEnv* env);
    // The class of the pool's class 'classIndex': its scope chain closes over
    // the environment's and 'scopeCount' outer values typed 'outerTypes' (the
    // last 'withCount' of them with-scopes).
    static ClassClosure* newClass(MethodEnv* env, uint32_t classIndex, Traits* const* outerTypes, ClassClosure* base,
                                  int32_t withCount, int32_t scopeCount, const Atom* outerValues);
    static Atom newFunction(MethodEnv* env, uint32_t methodIndex, Traits* const* outerTypes, int32_t withCount,
                            int32_t scopeCount, const Atom* outerValues);
    // 'args' starts with the receiver; 'count' arguments follow it.
    static Atom createArgumentsArray(MethodEnv* env, const Atom* args, int32_t count);
    static Atom newArrayFromEnv(MethodEnv* env, const Atom* values, int32_t count);
    [[noreturn]] static void throwNullReferenceError(MethodEnv* env);
    // Returns only when 'value' is neither null nor undefined.
    static void throwNullOrUndefinedError(MethodEnv* env, Atom value);
    // A TypeError object for 1009 (1010 for undefined), not thrown.
    static Atom newNullReferenceError(MethodFrame* frame, Atom value);
    [[noreturn]] static void throwAtom(MethodFrame* frame, Atom value);
    // Null and undefined pass; anything not an object of 'type': TypeError 1034.
    static void coerceObjectToType(MethodEnv* env, Atom value, Traits* type);
    [[noreturn]] static void throwCoerceError(MethodEnv* env, Atom value, Traits* type);
    // Values below 5 and namespaces pass; else TypeError 1034 naming Namespace.
    static void checkNamespace(MethodEnv* env, Atom value);
    static Namespace* coerceToNamespace(MethodFrame* frame, Atom value);

    // ---- Late-bound access and calls (AotRuntimeProperties.cpp). ----
    // 'name' with its run-time name taken from 'nameAtom' (a QName gives name and namespace).
    static void completeMultiname(OxmCore* core, Atom nameAtom, const Multiname& name, Multiname& out);
    static Atom getPropertyLate(MethodFrame* frame, Atom object, const Multiname& name);
    static Atom getPropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom);
    static Atom getPropertyRuntimeNamespace(MethodFrame* frame, Atom object, const Multiname& name, Atom ns);
    static void setPropertyOnToplevel(MethodFrame* frame, Atom object, const Multiname& name, Atom value);
    static void setPropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom, Atom value);
    static void initPropertyLate(MethodFrame* frame, Atom object, const Multiname& name, Atom value);
    static void initPropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom,
                                        Atom value);
    static bool deletePropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom);
    // TypeError 1119 for an XMLList.
    static void checkDeleteOperand(MethodFrame* frame, Atom object);
    static Atom getPropertyByUint(MethodFrame* frame, Atom object, uint32_t index);
    static Atom getPropertyByInt(MethodFrame* frame, Atom object, int32_t index);
    static Atom getPropertyByDouble(MethodFrame* frame, Atom object, double index);
    static void setPropertyByUint(MethodFrame* frame, Atom object, uint32_t index, Atom value);
    static void setPropertyByInt(MethodFrame* frame, Atom object, int32_t index, Atom value);
    static void setPropertyByDoubleIndex(MethodFrame* frame, Atom object, double index, Atom value);
    static Atom getUintIndexFast(OxmObject* object, uint32_t index);
    static Atom getIntIndexFast(MethodFrame* frame, OxmObject* object, int32_t index);
    static Atom getDoubleIndexFast(MethodFrame* frame, OxmObject* object, double index);
    static void setUintIndexFast(OxmObject* object, uint32_t index, Atom value);
    static void setIntIndexFast(MethodFrame* frame, OxmObject* object, int32_t index, Atom value);
    static void setDoubleIndexFast(MethodFrame* frame, OxmObject* object, double index, Atom value);
    // argv[0] is the receiver; argc counts it.
    static Atom callPropertyLate(MethodFrame* frame, const Multiname& name, int32_t argc, Atom* argv);
    static Atom callPropLex(MethodFrame* frame, const Multiname& name, int32_t argc, Atom* argv);
    static Atom callSuper(MethodFrame* frame, const Multiname& name, int32_t argc, Atom* argv);
    static Atom getSuper(MethodFrame* frame, Atom object, const Multiname& name);
    static void setSuper(MethodFrame* frame, Atom object, const Multiname& name, Atom value);
    // argv[0] is the receiver; argc counts it. TypeError 1006 / 1007 for a non-object.
    static Atom callAtom(MethodFrame* frame, Atom function, int32_t argc, Atom* argv);
    static Atom constructAtom(MethodFrame* frame, Atom ctor, int32_t argc, Atom* argv);
    // withBase -1: no with-scope.
    static Atom findPropStrict(MethodFrame* frame, const Multiname& name, const Atom* scopes, int32_t depth,
                               int32_t withBase);
    // The environment at a dispatch index of the value's table, or of the
    // String, Number or Namespace instance table.
    static MethodEnv* typeMethod(MethodEnv* env, Atom value, uint32_t dispatchIndex);
    static MethodEnv* stringMethod(MethodEnv* env, uint32_t dispatchIndex);
    static MethodEnv* numberMethod(MethodEnv* env, uint32_t dispatchIndex);
    static MethodEnv* namespaceMethod(MethodEnv* env, uint32_t dispatchIndex);
    // Interface dispatch: the environment that implements 'interfaceMethod'
    // in 'table', found through the table's interface method table (the slot
    // of the method's identity; a conflict slot picks by identity).
    static MethodEnv* imtLookup(DispatchTable* table, const MethodInfo* interfaceMethod);
    // The same through the receiver's table; TypeError 1009 / 1010 for null / undefined.
    static MethodEnv* lookupBinding(MethodFrame* frame, Atom receiver, const MethodInfo* interfaceMethod);
    static Atom nextName(MethodFrame* frame, Atom object, int32_t index);
    static Atom nextValue(MethodFrame* frame, Atom object, int32_t index);
    static Atom getDescendants(MethodFrame* frame, Atom object, const Multiname& name);
    static Atom checkFilter(MethodFrame* frame, Atom value);
    // argv[0] is unused; argc type arguments follow.
    static Atom applyType(MethodFrame* frame, Atom factory, int32_t argc, Atom* argv);
    // The same when the factory should be the generic Vector class: the
    // class "Vector.<T>" of the one type argument, the same class object on
    // every application (the numeric and * forms are the builtin classes,
    // the others cached by the element type's domain). TypeError 1127 for
    // any other factory, the applied vector classes included.
    static Atom applyTypeToVector(MethodFrame* frame, Atom factory, int32_t argc, Atom* argv);
    static Atom newArray(MethodFrame* frame, int32_t argc, const Atom* values);
    // 'pairs' holds argc / 2 name and value pairs.
    static Atom newObject(MethodFrame* frame, int32_t argc, const Atom* pairs);

    // ---- Typed element access of Vector.<int>, Vector.<uint>, Vector.<Number>
    // (vm/builtins/vector/AotVectorEntries.cpp). The vector is not null. ----
    // A read needs index < length; a write also takes index == length on a
    // vector that is not fixed (it grows by one). Otherwise RangeError 1125
    // naming the index and the length, the vector unchanged.
    static int32_t intVectorGet(IntVectorObject* vector, uint32_t index);
    static void intVectorSet(IntVectorObject* vector, uint32_t index, int32_t value);
    static uint32_t uintVectorGet(UIntVectorObject* vector, uint32_t index);
    static void uintVectorSet(UIntVectorObject* vector, uint32_t index, uint32_t value);
    static double doubleVectorGet(DoubleVectorObject* vector, uint32_t index);
    static void doubleVectorSet(DoubleVectorObject* vector, uint32_t index, double value);
    // The same for an index value that is not yet an integer (a Number, a
    // string, ...): converted to a number first. An integral value in the
    // int32 range is the index (a negative one is named signed in the
    // error); a fraction, NaN or a value beyond 32 bits is never an index:
    // RangeError 1125 naming the value as it prints.
    static int32_t intVectorGetConverted(IntVectorObject* vector, Atom index);
    static void intVectorSetConverted(IntVectorObject* vector, Atom index, int32_t value);
    static uint32_t uintVectorGetConverted(UIntVectorObject* vector, Atom index);
    static double doubleVectorGetConverted(DoubleVectorObject* vector, Atom index);
    static void doubleVectorSetConverted(DoubleVectorObject* vector, Atom index, double value);

    // ---- Operators, conversions and boxing (AotRuntimeOperators.cpp). ----
    static Atom opAdd(OxmCore* core, Atom left, Atom right);
    static int32_t equals(OxmCore* core, Atom a, Atom b);
    static int32_t strictEquals(OxmCore* core, Atom a, Atom b);
    // False when either side is NaN.
    static int32_t lessEquals(OxmCore* core, Atom a, Atom b);
    static int32_t greaterEquals(OxmCore* core, Atom a, Atom b);
    static int32_t stringEquals(String* a, String* b);
    static int32_t instanceOf(MethodFrame* frame, Atom value, Atom ctor);
    static int32_t isTypeLate(MethodFrame* frame, Atom value, Atom type);
    static Atom asType(MethodFrame* frame, Atom value, Atom type);
    static Atom inOperator(MethodFrame* frame, Atom name, Atom object);
    static String* typeOf(OxmCore* core, Atom value);
    static Atom toPrimitive(OxmCore* core, Atom value);
    static double atomToNumber(OxmCore* core, Atom value);
    static int32_t atomToInt32(OxmCore* core, Atom value);
    static int32_t atomToInt32Alias(OxmCore* core, Atom value);
    static int32_t atomToBoolean(OxmCore* core, Atom value);
    // Null and undefined stay null.
    static String* coerceToString(OxmCore* core, Atom value);
    // "null" and "undefined" for those.
    static String* convertToString(OxmCore* core, Atom value);
    static String* toXMLString(OxmCore* core, Atom value);
    // A missing string reads "null".
    static String* concatStrings(OxmCore* core, String* a, String* b);
    static Atom undefinedToNull(Atom value);
    static Atom doubleToAtom(OxmCore* core, double value);
    static Atom uintToAtom(OxmCore* core, uint32_t value);
    static int32_t doubleToInt32(double value);
    static int32_t doubleToBoolean(double value);
    // Truncation toward zero, saturating: negative and NaN give 0, 2^32 and above 4294967295.
    static uint32_t doubleToUint(double value);
    static double numberAtomToDouble(Atom value);
    static uint32_t numberAtomToUint(Atom value);
    // 0 for atoms below 4.
    static int32_t numberAtomToIntOrZero(Atom value);
    static void* atomToPointer(Atom value);
    static void* atomToPointerAlias(Atom value);
    static int32_t isTrueAtom(Atom value);
    // The C remainder: the sign of the dividend.
    static double fmod(double a, double b);
};

} // namespace qorex
