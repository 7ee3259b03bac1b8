#pragma once
// The class objects of the serialisation probes.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class PairClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class KeepWriterClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
