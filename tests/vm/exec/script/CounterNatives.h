#pragma once
// The native classes of the worked example's Counter and Shape.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ArrayObject;

// Native classes live in namespace qorex, where the generated code names them.

class CounterObject final : public OxmObject {
public:
    CounterObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    int32_t get_value();
};

class CounterClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // The sum of the counters' values.
    int32_t total(ArrayObject* counters);
};

class ShapeClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
