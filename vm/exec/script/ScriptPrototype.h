#pragma once
// Prototype functions: function objects of a class's `prototype function`
// methods, made in the class's scope by its class initializer and stored
// on the class prototype as public dynamic properties hidden from
// enumeration, or on the class object itself. declgen writes each class's
// install table from its declarations and runs it from the generated class
// initializer (or from the class's [installer] static), after the class's
// own classInit body.

#include "vm/exec/script/ScriptOps.h"

#include <span>
#include <type_traits>

namespace qorex::script {

// One name a function object of the install table is stored under.
struct InstallRow {
    uint32_t methodId;      // classes::<C>::prototype_<f>
    uint32_t name;          // pool multiname of the public name
    uint32_t localName;     // pool string of that name
    bool onClass;           // stored on the class object (left enumerable), else on its prototype (hidden)
    bool sameFunction;      // the previous row's function object under a further name
};

// A function object of the block's method 'methodId' closing over the
// running body's scope (the class's, in a class initializer).
Atom newPrototypeFunction(Env env, uint32_t methodId);

// The same, closing over the running body's scope and one new scope object
// of its own (a plain Object), so nothing it defines reaches that scope.
Atom newFunctionInOwnScope(Env env, uint32_t methodId);

// For each row in order: makes its function (unless it is the previous
// row's) and assigns it under its name on cls, or on cls's prototype
// (TypeError 1009 when there is none), where the name is then hidden from
// enumeration. 'ownScope': each function closes over a scope of its own
// (newFunctionInOwnScope).
void installFunctions(Env env, ClassClosure* cls, std::span<const InstallRow> rows, bool ownScope = false);

// Clears the enumerable flag of every name a for-in walk of 'prototype'
// yields (null and undefined do nothing); the properties stay readable,
// writable and deletable.
void dontEnumPrototype(Env env, Atom prototype);

// A forwarding prototype function's result (the method it called answered
// 'value') in the function's own native type.
template<class R> R forwardedResult(Env env, Atom value)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<R, bool>)
        return value == kTrueAtom;
    else if constexpr (std::is_same_v<R, int32_t>)
        return toInt32(env, value);
    else if constexpr (std::is_same_v<R, uint32_t>)
        return toUint32(env, value);
    else if constexpr (std::is_same_v<R, double>)
        return toNumber(env, value);
    else if constexpr (std::is_same_v<R, Atom>)
        return value;
    else
        return isNullOrUndefinedAtom(value) ? nullptr : atomPointer<std::remove_pointer_t<R>>(value);
}

} // namespace qorex::script
