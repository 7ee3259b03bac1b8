#pragma once
// Typed operations for compiled bodies over the compiled-code entry points
// (AotRuntime), so a body goes through the binding, dispatch, coercion and
// error paths compiled script code uses.
//
// Names are pool multiname indexes of the running body's block: the
// generated constants classes::<C>::names::<n> and functions::names::<n>.
// Method ids are the running block's (classes::<C>::<method>). Arguments are
// atoms; receivers come first. Every operation may raise a script error.

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/Script.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace qorex {

class ClassClosure;
class OxmObject;
class Traits;

namespace script {

using Args = std::initializer_list<Atom>;

// ---- Names, definitions and strings of the block. ----
// The global object defining 'name', through the block's finddef cache
// (resolved once). ReferenceError 1065 when nothing defines it.
OxmObject* finddef(Env env, uint32_t name);
// The value of a global definition: a class object or a function.
Atom global(Env env, uint32_t name);
// Pool string 'index' of the block (0: the empty string).
String* poolString(Env env, uint32_t index);

// A string literal that is not in the block's pool, interned once per core:
//   constinit script::Literal kText {"function Function() {}"};
//   String* s = script::literal(env, kText);
class Literal {
public:
    constexpr explicit Literal(const char* text) : m_text(text) { }
    const char* text() const { return m_text; }
    // A process-wide number for this literal, taken on first use.
    uint32_t id() const;

private:
    const char* m_text;
    mutable std::atomic<uint32_t> m_id {0};
};
String* literal(Env env, const Literal& text);

// ---- Late-bound access and calls, by name, on any value. ----
Atom getProperty(Env env, Atom object, uint32_t name);
void setProperty(Env env, Atom object, uint32_t name, Atom value);
Atom callProperty(Env env, Atom receiver, uint32_t name, Args args = {});
// The same by a public name that is not in the block's pool (an interface's
// member called late-bound, for one).
Atom getProperty(Env env, Atom object, const Literal& name);
void setProperty(Env env, Atom object, const Literal& name, Atom value);
Atom callProperty(Env env, Atom receiver, const Literal& name, Args args = {});
// new ctor(args...). TypeError 1007 for a value that is not a constructor.
Atom construct(Env env, Atom ctor, Args args = {});
// function.call(thisArg, args...). TypeError 1006 for a value that is not a function.
Atom callFunction(Env env, Atom function, Atom thisArg, Args args = {});
// The `in` operator: whether 'object' has the property 'name' (an atom, e.g. a pool string).
bool hasProperty(Env env, Atom object, Atom name);

// ---- Early-bound calls of the block's methods. ----
// Method 'methodId' through the receiver's dispatch table, so an override
// runs; a primitive receiver uses its builtin class's table. The dispatch
// id is found once per method and block. TypeError 1009/1010 for null and
// undefined, 1034 for a receiver that is not of the declaring class.
Atom callMethod(Env env, Atom receiver, uint32_t methodId, Args args = {});
Atom callMethod(Env env, OxmObject* receiver, uint32_t methodId, Args args = {});
// A static method of the block, on its class object.
Atom callStatic(Env env, ClassClosure* cls, uint32_t methodId, Args args = {});

// throw value: the script throw statement.
[[noreturn]] void throwValue(Env env, Atom value);

// ---- Creation. ----
Atom newArray(Env env, Args values = {});
// 'pairs' alternate names (strings) and values.
Atom newObject(Env env, Args pairs = {});

// ---- Conversions, operators and checks. ----
String* toString(Env env, Atom value);   // "null", "undefined" for those
String* coerceString(Env env, Atom value);   // null and undefined give null
double toNumber(Env env, Atom value);
int32_t toInt32(Env env, Atom value);
uint32_t toUint32(Env env, Atom value);
bool toBoolean(Env env, Atom value);
Atom toAtom(Env env, double value);
Atom toAtom(Env env, int32_t value);
Atom toAtom(Env env, uint32_t value);
Atom toAtom(Env env, bool value);
Atom toAtom(Env env, String* value);   // null gives the null string atom
// No object pointer turns into a Boolean by accident: use object->atom().
template<class T> Atom toAtom(Env env, T* value) = delete;
// Coerces to the declared type (Object: undefined becomes null). TypeError 1034.
Atom coerce(Env env, Atom value, Traits* type);
Atom coerce(Env env, Atom value, BuiltinClassId type);
Traits* instanceTraits(Env env, BuiltinClassId type);
String* typeOf(Env env, Atom value);
bool equals(Env env, Atom a, Atom b);
bool strictEquals(Env env, Atom a, Atom b);
// False when either side is NaN, as the script operators.
bool lessThan(Env env, Atom a, Atom b);
bool lessEquals(Env env, Atom a, Atom b);
bool isType(Env env, Atom value, BuiltinClassId type);

// Returns 'value' when it is an object of 'type'; else TypeError 1034
// naming value and type (null and undefined too).
Atom checkThis(Env env, Atom value, BuiltinClassId type);
// Whether 'value' is the prototype object of builtin class 'type' (strict
// identity): prototype functions of the value classes answer a default there.
bool isClassPrototype(Env env, Atom value, BuiltinClassId type);
// TypeError 1004 naming 'method' ("Number.prototype.toString"): a
// prototype function invoked on a receiver it does not accept.
[[noreturn]] void throwIncompatibleReceiver(Env env, const Literal& method);
// Whether the running code's compatibility record has fix 'n'.
bool bugzilla(Env env, int32_t n);

} // namespace script
} // namespace qorex
