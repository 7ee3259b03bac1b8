#pragma once
// Class objects of builtin classes whose construction is not the generic
// one: Class cannot be constructed; Boolean, int and uint construct (and
// are called) by conversion. Their factory (newClassObject) gives each a
// vanilla prototype.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ClassClass final : public ClassClosure {
public:
    explicit ClassClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    // TypeError 1115 naming "Class$".
    Atom construct(int32_t argc, Atom* argv) override;
    [[noreturn]] static void refuseConstruction(OxmCore* core);
};

class IntClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // 0 without arguments, else ToInt32 of the first.
    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
};

class UIntClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // 0 without arguments, else ToUint32 of the first.
    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
};

class BooleanClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // false without arguments, else ToBoolean of the first.
    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
};

} // namespace qorex
