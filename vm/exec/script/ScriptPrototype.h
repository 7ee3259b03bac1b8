#pragma once
// Prototype functions: function objects of a class's `prototype function`
// methods, made in the class's scope by its class initializer and stored
// on the class prototype as public dynamic properties, then hidden from
// enumeration. A class initializer installs them in one call:
//
//   using C = classes::Function;
//   script::installPrototypeFunctions(env, self, {
//       {C::prototype_toString, C::names::toString, C::names::toLocaleString},
//       {C::prototype_call, C::names::call},
//   });

#include "vm/exec/script/ScriptOps.h"

namespace qorex::script {

struct PrototypeFunction {
    uint32_t methodId;     // classes::<C>::prototype_<f>
    uint32_t name;         // pool multiname of the public name
    uint32_t alias = 0;    // a second name for the same function object (0: none)
};

// A function object of the block's method 'methodId' closing over the
// running body's scope (the class's, in a class initializer).
Atom newPrototypeFunction(Env env, uint32_t methodId);

// The same, closing over the running body's scope and one new scope object
// of its own (a plain Object), so nothing it defines reaches that scope.
Atom newFunctionInOwnScope(Env env, uint32_t methodId);

// For each entry in order: reads cls's prototype (TypeError 1009 when there
// is none), makes the function once and assigns it under its name, then its
// alias. Then hides every enumerable name of the prototype (dontEnumPrototype).
// 'ownScope': each function closes over a scope of its own (newFunctionInOwnScope).
void installPrototypeFunctions(Env env, ClassClosure* cls, std::initializer_list<PrototypeFunction> functions,
                               bool ownScope = false);

// Clears the enumerable flag of every name a for-in walk of 'prototype'
// yields (null and undefined do nothing); the properties stay readable,
// writable and deletable.
void dontEnumPrototype(Env env, Atom prototype);

} // namespace qorex::script
