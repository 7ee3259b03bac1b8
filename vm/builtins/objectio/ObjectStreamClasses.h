#pragma once
// The class objects of ObjectInput, ObjectOutput and DynamicPropertyOutput:
// nothing of their own beyond the instance factory.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ObjectInputClass final : public ClassClosure {
public:
    static ObjectInputClass* create(DispatchTable* cvtable);
    explicit ObjectInputClass(DispatchTable* cvtable);
};

class ObjectOutputClass final : public ClassClosure {
public:
    static ObjectOutputClass* create(DispatchTable* cvtable);
    explicit ObjectOutputClass(DispatchTable* cvtable);
};

class DynamicPropertyOutputClass final : public ClassClosure {
public:
    static DynamicPropertyOutputClass* create(DispatchTable* cvtable);
    explicit DynamicPropertyOutputClass(DispatchTable* cvtable);
};

} // namespace qorex
