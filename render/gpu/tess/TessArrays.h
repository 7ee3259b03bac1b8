#pragma once
// The tessellator's growable arrays are std::vectors whose growth past the
// addressable element count ends the process through the heap's too-large
// stop, as every other growable array of the renderer does.

#include "base/vmpi/VMPIAlloc.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace render {

// The largest element count of a pointer array on the 32-bit layout the
// limits were set for.
inline constexpr size_t kTessMaxElements = 1073741823;

template <typename T>
void tessReserve(std::vector<T>& array, size_t count)
{
    if (count > kTessMaxElements)
        VMPI_signalObjectTooLarge();
    array.reserve(count);
}

template <typename T, typename V>
void tessPush(std::vector<T>& array, V&& value)
{
    if (array.size() >= kTessMaxElements)
        VMPI_signalObjectTooLarge();
    array.push_back(std::forward<V>(value));
}

} // namespace render
