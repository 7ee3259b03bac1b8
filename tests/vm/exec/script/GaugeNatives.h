#pragma once
// The class objects of the typed operations' example.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class GaugeClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class DialClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
