#pragma once
// One atom and room for one double: a transient Number atom that points
// into the box instead of the heap, so converting a double between native
// forms allocates nothing. The atom never leaves the box as it is: take()
// re-boxes a double that points into it.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class OxmCore;

class alignas(8) ValueBox {
public:
    ValueBox() = default;
    ValueBox(const ValueBox&) = delete;
    ValueBox& operator=(const ValueBox&) = delete;

    // An integer atom when the value is one, else a double atom into the box.
    Atom boxDouble(double value);
    Atom atom() const { return m_atom; }
    // The atom safe to keep: a double into the box becomes a heap Number.
    Atom take(OxmCore* core) const;

private:
    double m_value = 0;
    Atom m_atom = kUndefinedAtom;
};

} // namespace qorex
