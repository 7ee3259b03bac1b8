#pragma once
// The class objects of ObjectInput, ObjectOutput and DynamicPropertyOutput:
// nothing of their own. Script code cannot construct them; the serialisers
// make the instances with their own 'create'. This header is the classes'
// binding header, so it brings in the instance classes too.

#include "vm/builtins/amf3/DynamicPropertyOutputObject.h"
#include "vm/builtins/amf3/ObjectInputObject.h"
#include "vm/builtins/amf3/ObjectOutputObject.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ObjectInputClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class ObjectOutputClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class DynamicPropertyOutputClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
