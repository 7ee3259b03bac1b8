#pragma once
// The numeric element stores of typed vectors: the element type, how an
// atom becomes an element, how an element is read back as an atom, and the
// value pop and shift give on an empty vector. Elements are unboxed in a
// guarded DataList outside the collected heap.

#include "gc/containers/DataList.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cstdint>

namespace qorex {

struct IntVectorStore {
    using Element = int32_t;
    static Element fromAtom(OxmCore* core, Atom a) { return core->atomToInt32(a); }
    static Atom toAtom(OxmCore* core, Element e) { return core->intToAtom(e); }
};

struct UIntVectorStore {
    using Element = uint32_t;
    static Element fromAtom(OxmCore* core, Atom a) { return core->atomToUint32(a); }
    static Atom toAtom(OxmCore* core, Element e) { return core->uintToAtom(e); }
};

struct DoubleVectorStore {
    using Element = double;
    static Element fromAtom(OxmCore* core, Atom a) { return core->atomToNumber(a); }
    static Atom toAtom(OxmCore* core, Element e) { return core->doubleToAtom(e); }
};

} // namespace qorex
