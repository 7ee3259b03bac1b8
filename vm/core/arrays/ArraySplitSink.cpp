/*
 * Turns split results into array elements, tagging string pointers as string atoms.
 */
#include "vm/core/arrays/ArraySplitSink.h"

#include "vm/core/arrays/ArrayObject.h"

namespace qorex {

void ArraySplitSink::add(uint32_t index, String* element)
{
    m_array->setUintProperty(index, element ? Atom(element) | AtomTag::kString : kUndefinedAtom);
}

} // namespace qorex
