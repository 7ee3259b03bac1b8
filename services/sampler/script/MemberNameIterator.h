#pragma once
// What zolvo.sampler's getMemberNames answers: an object whose for-each
// reads the names a type binds, its own first, then each base's, as QNames
// of their namespaces. A for-in ends at its first name.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class Traits;
class TraitsBindings;

class MemberNameIteratorClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class MemberNameIteratorObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // An iterator over the bindings of 'traits' and its bases.
    static MemberNameIteratorObject* create(Toplevel* toplevel, Traits* traits);

    int32_t nextNameIndex(int32_t index) override;
    Atom nextValue(int32_t index) override;
    Atom nextName(int32_t index) override;

private:
    void setBindings(TraitsBindings* bindings);

    TraitsBindings* m_bindings = nullptr;   // traced; null once ended
    int32_t m_position = 0;                 // in m_bindings' table, 0 before its first entry
};

} // namespace qorex
