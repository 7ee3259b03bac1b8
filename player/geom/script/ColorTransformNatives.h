#pragma once
// The native classes of zolvo.geom's ColorTransform. They keep no state of
// their own: the values are the instance's Number slots.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ColorTransformObject final : public OxmObject {
public:
    ColorTransformObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }
};

class ColorTransformClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
