#pragma once
// What a pending database operation keeps alive until its completion has
// run: the objects it answers (the connection or statement, the responder),
// held in a root of their own.

#include "gc/roots/GCRoot.h"

#include <array>
#include <cstddef>

namespace qorex {
class OxmObject;
}

namespace coreplayer::sql {

template <size_t N>
struct PendingObjects {
    PendingObjects(KKgc::GC* gc, const std::array<qorex::OxmObject*, N>& held)
        : objects(held)
        , root(gc, objects.data(), sizeof objects)
    {
    }
    std::array<qorex::OxmObject*, N> objects;
    KKgc::GCRoot root;
};

}  // namespace coreplayer::sql
