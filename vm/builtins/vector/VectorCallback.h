#pragma once
// The function map and filter call for each element: a plain C++ entry so
// that the vector code does not depend on how script functions are called.
// argv holds the element, its index and the vector.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

struct VectorCallback {
    Atom (*invoke)(void* context, Atom thisObject, int32_t argc, Atom* argv);
    void* context;

    Atom operator()(Atom thisObject, Atom element, Atom index, Atom vector) const
    {
        Atom argv[3] = {element, index, vector};
        return invoke(context, thisObject, 3, argv);
    }
};

} // namespace qorex
