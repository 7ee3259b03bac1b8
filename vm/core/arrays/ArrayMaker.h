#pragma once
// What the natives need to make new Arrays: the collector, the instance
// table of the Array type and its prototype.

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class ArrayObject;
class DispatchTable;
class OxmObject;

struct ArrayMaker {
    KKgc::GC* gc;
    DispatchTable* vtable;
    OxmObject* prototype;

    ArrayObject* make(uint32_t capacity) const;
};

} // namespace qorex
