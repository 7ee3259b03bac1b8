#pragma once
// The element stores of vectors: the element type and its list, how an
// atom becomes an element, how an element is read back as an atom, the
// value pop and shift give on an empty vector, and the index type of
// removeAt. Numeric elements are unboxed in a guarded DataList outside the
// collected heap; atom elements live in a traced atom list and are coerced
// to the vector class's element type.

#include "gc/containers/DataList.h"
#include "vm/builtins/vector/AtomVectorList.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cstdint>

namespace qorex {

class Traits;

// A numeric element list: made empty for its owner.
template<class T>
class NumericVectorList : public KKgc::DataList<T> {
public:
    NumericVectorList(KKgc::GC* gc, const void*) : KKgc::DataList<T>(gc, 0) { }
};

struct IntVectorStore {
    using Element = int32_t;
    using List = NumericVectorList<Element>;
    using RemoveIndex = int32_t;
    static constexpr bool kHoldsAtoms = false;
    static Element fromAtom(OxmCore* core, Atom a) { return core->atomToInt32(a); }
    static Atom toAtom(OxmCore* core, Element e) { return core->intToAtom(e); }
    static Element emptyValue() { return 0; }
};

struct UIntVectorStore {
    using Element = uint32_t;
    using List = NumericVectorList<Element>;
    using RemoveIndex = uint32_t;   // read back as a signed number
    static constexpr bool kHoldsAtoms = false;
    static Element fromAtom(OxmCore* core, Atom a) { return core->atomToUint32(a); }
    static Atom toAtom(OxmCore* core, Element e) { return core->uintToAtom(e); }
    static Element emptyValue() { return 0; }
};

struct DoubleVectorStore {
    using Element = double;
    using List = NumericVectorList<Element>;
    using RemoveIndex = int32_t;
    static constexpr bool kHoldsAtoms = false;
    static Element fromAtom(OxmCore* core, Atom a) { return core->atomToNumber(a); }
    static Atom toAtom(OxmCore* core, Element e) { return core->doubleToAtom(e); }
    static Element emptyValue() { return 0.0; }   // positive zero, not NaN
};

struct ObjectVectorStore {
    using Element = Atom;
    using List = AtomVectorList;
    using RemoveIndex = int32_t;
    static constexpr bool kHoldsAtoms = true;
    // An atom whose kind fits 'elementType' (null: any) unchanged, else
    // coerced: Object turns undefined into null; a class type accepts null
    // and its instances, anything else is TypeError 1034.
    static Element fromAtom(OxmCore* core, Traits* elementType, Atom a);
    static Atom toAtom(OxmCore*, Element e) { return e; }
    static Element emptyValue() { return kUndefinedAtom; }
};

} // namespace qorex
