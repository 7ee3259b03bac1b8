#pragma once
// The class objects of Function and MethodClosure. Function's prototype is
// an empty function made by its class method "createEmptyFunction", with
// Object's prototype as delegate; constructing Function with a body is not
// supported (EvalError 1066). MethodClosure cannot make instances: its
// construct and call answer null.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class FunctionClass final : public ClassClosure {
public:
    // Registers itself as the Toplevel's Function class.
    explicit FunctionClass(DispatchTable* cvtable);
    // An empty function, from the class method "createEmptyFunction".
    Atom createEmptyFunction();
    // EvalError 1066 with any argument; else a new empty function.
    Atom construct(int32_t argc, Atom* argv) override;
};

class MethodClosureClass final : public ClassClosure {
public:
    // Its prototype is an empty function of the Toplevel's Function class.
    explicit MethodClosureClass(DispatchTable* cvtable);
    Atom construct(int32_t, Atom*) override { return kNullObjectAtom; }
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
};

} // namespace qorex
