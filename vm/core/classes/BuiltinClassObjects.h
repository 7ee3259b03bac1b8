#pragma once
// Class objects of builtin classes whose construction is not the generic
// one: Class cannot be constructed, int and uint construct by conversion.
// Each gets a vanilla prototype from the Object class given.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ClassClass final : public ClassClosure {
public:
    ClassClass(DispatchTable* cvtable, ClassClosure* objectClass);
    // TypeError 1115 naming "Class$".
    Atom construct(int32_t argc, Atom* argv) override;
};

class IntClass final : public ClassClosure {
public:
    IntClass(DispatchTable* cvtable, ClassClosure* objectClass);
    // 0 without arguments, else ToInt32 of the first.
    Atom construct(int32_t argc, Atom* argv) override;
};

class UIntClass final : public ClassClosure {
public:
    UIntClass(DispatchTable* cvtable, ClassClosure* objectClass);
    // 0 without arguments, else ToUint32 of the first.
    Atom construct(int32_t argc, Atom* argv) override;
};

} // namespace qorex
