#pragma once
// Whether 'width' bytes at 'offset' lie within 'size' bytes. Computed as
// offset <= size - width in 64-bit arithmetic, so neither 'offset + width'
// nor a size below the width can wrap around.

#include <cstdint>

namespace base {

constexpr bool rangeFits(uint64_t offset, uint64_t width, uint64_t size)
{
    return width <= size && offset <= size - width;
}

} // namespace base
