#pragma once
// The interpreter's out-of-line steps: everything an instruction does
// beyond its inline fast path, whenever that can raise, allocate or call
// out. Only the interpreter's loop includes this header.

#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace qorex {

class DispatchTable;
class MethodEnv;
class MethodInfo;
class Multiname;
class OxmCore;
class PoolObject;
class Toplevel;
class Traits;
struct MethodFrame;

namespace interp {

struct SiteEntry;

// What every step needs of the running invocation.
struct Context {
    MethodEnv* env;
    Toplevel* toplevel;
    OxmCore* core;
    PoolObject* pool;
};

// ---- Operators: the general paths of the fast-path instructions. ----
Atom subtract(OxmCore* core, Atom a, Atom b);
Atom multiply(OxmCore* core, Atom a, Atom b);
Atom divide(OxmCore* core, Atom a, Atom b);
Atom modulo(OxmCore* core, Atom a, Atom b);
// lshift, rshift, urshift, bitand, bitor, bitxor on ToInt32 of both.
Atom bitOperator(OxmCore* core, uint8_t opcode, Atom a, Atom b);
// increment/decrement of a value that is not an integer atom in range.
Atom incrementNumber(OxmCore* core, Atom value, int32_t delta);
// increment_i/decrement_i of a value that is not an integer atom.
Atom incrementInt(OxmCore* core, Atom value, int32_t delta);
Atom negate(OxmCore* core, Atom value);
Atom bitnot(OxmCore* core, Atom value);
// add_i, subtract_i, multiply_i, negate_i (b unused), sxi1, sxi8, sxi16 (b unused).
Atom intOperator(OxmCore* core, uint8_t opcode, Atom a, Atom b);
// a < b through OxmCore::compareLessThan: 1 true, 0 false, -1 undefined.
int32_t compareSlow(OxmCore* core, Atom a, Atom b);

// ---- Conversions. ----
Atom convertToString(OxmCore* core, Atom value);
// Strings kept; null and undefined become the null string; else ToString.
Atom coerceToString(OxmCore* core, Atom value);
Atom convertToInt(OxmCore* core, Atom value);
Atom convertToUint(OxmCore* core, Atom value);
// The value coerced to 'type' (null: any): kept when its kind satisfies the type.
Atom coerceTo(Context& cx, Atom value, Traits* type);
// The type a pool multiname names.
Traits* typeNamed(Context& cx, uint32_t multinameIndex);
// The type of a class object (TypeError 1009, 1010, 1041).
Traits* classInstanceType(Context& cx, Atom classObject);
// The receiver coerced to the base type of the method's declaring type, after the null check.
Atom superReceiver(Context& cx, Atom receiver);

// ---- Names. ----
// Completes 'name' (a copy of a pool multiname) from its run-time parts,
// the name part at 'top' and the namespace part below it; answers how
// many words they took.
int32_t takeRuntimeParts(Context& cx, Multiname& name, const Atom* top);
inline int32_t runtimePartCount(int32_t flags)
{
    return ((flags >> 3) & 1) + ((flags >> 2) & 1);   // kRuntimeName, kRuntimeNamespace
}

// ---- Properties. ----
// The binding of a site's name in 'vtable's type, recorded in the site.
Binding bindingFor(Context& cx, SiteEntry& site, DispatchTable* vtable, Atom receiver);
Atom getProperty(Context& cx, Atom object, const Multiname& name);
void setProperty(Context& cx, Atom object, const Multiname& name, Atom value);
// The index and atom-keyed forms for a run-time name alone; else the general path.
Atom getPropertyLate(Context& cx, Atom object, Atom nameAtom, Multiname& name);
void setPropertyLate(Context& cx, Atom object, Atom nameAtom, Multiname& name, Atom value);
// The index and atom-keyed forms, the XMLList refusal (TypeError 1119), else MethodEnv::delproperty.
Atom deletePropertyLate(Context& cx, Atom object, Atom nameAtom, Multiname& name);
// The scope search: 'scopes' holds 'depth' values, a with-scope from 'withBase' (-1: none).
Atom findProperty(Context& cx, const Multiname& name, const Atom* scopes, int32_t depth, int32_t withBase, bool strict);
Atom getLex(Context& cx, const Multiname& name, const Atom* scopes, int32_t depth, int32_t withBase);
// The defining global of pool multiname 'multinameIndex' through the block's finddef cache.
Atom findDefinition(Context& cx, uint32_t multinameIndex, MethodFrame* frame);
// The class of pool class 'classIndex' over 'base' (coerced to Class) and the scope values.
Atom newClass(Context& cx, uint32_t classIndex, Atom base, const Atom* scopes);
// The scope object of handler 'handlerIndex'.
Atom newCatch(Context& cx, uint32_t handlerIndex);
// An enumeration index: an integer, or a Number truncated toward zero.
int32_t enumerationIndex(OxmCore* core, Atom index);
Atom getSlot(Context& cx, Atom object, uint32_t slot);
void setSlot(Context& cx, Atom object, uint32_t slot, Atom value);
// TypeError 1009 for null, 1010 for undefined.
[[noreturn]] void nullReceiver(Context& cx, Atom value);

// ---- Calls; argv[0] is the receiver word, argc arguments follow. ----
Atom callProperty(Context& cx, const Multiname& name, int32_t argc, Atom* argv, bool lex);
Atom constructProperty(Context& cx, const Multiname& name, int32_t argc, Atom* argv);
// 'function' called with argv[0] as receiver.
Atom callValue(Context& cx, Atom function, int32_t argc, Atom* argv);
// argv[0] holds the class or function to construct.
Atom constructValue(Context& cx, int32_t argc, Atom* argv);
Atom callMethod(Context& cx, uint32_t dispatchId, int32_t argc, Atom* argv);
Atom callStatic(Context& cx, uint32_t methodId, int32_t argc, Atom* argv);
void constructSuper(Context& cx, int32_t argc, Atom* argv);

// ---- Domain memory. ----
// The first of 'width' bytes at 'address' (unsigned): RangeError 1506 outside the memory.
uint8_t* memoryAddress(Context& cx, int32_t address, uint32_t width);

// ---- Pool constants and the rest. ----
Atom poolString(Context& cx, uint32_t index);
Atom poolNamespace(Context& cx, uint32_t index);
Atom poolUint(Context& cx, uint32_t index);
void debugLine(Context& cx, uint32_t line);
void debugFile(Context& cx, uint32_t stringIndex);
// "interp " or "exit " and the method's name on the console.
void traceMethod(OxmCore* core, MethodInfo* method, bool exit);
// A byte the verifier never lets through: VerifyError 1011.
[[noreturn]] void unhandledOpcode(Context& cx, uint8_t opcode, int32_t offset);

} // namespace interp
} // namespace qorex
