/*
 * Passes the three stored pointers to ArrayObject::create with the wanted capacity.
 */
#include "vm/core/arrays/ArrayMaker.h"

#include "vm/core/arrays/ArrayObject.h"

namespace qorex {

ArrayObject* ArrayMaker::make(uint32_t capacity) const { return ArrayObject::create(gc, vtable, prototype, capacity); }

} // namespace qorex
