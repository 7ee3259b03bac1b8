#pragma once
// GL's pixel rows (bottom row first, red first) and the store's (top row
// first, blue first) turned into each other: the same row flip and red and
// blue exchange either way.

#include <cstddef>
#include <cstdint>

namespace render {

// 'height' rows of 'width' four-byte pixels from 'in' to 'out' (which must
// not overlap), the last row of one the first of the other; each row
// 'inStride' and 'outStride' bytes after the one before.
void flipRowsExchangingRedBlue(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride, int32_t width,
    int32_t height);

} // namespace render
