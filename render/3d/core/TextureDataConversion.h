#pragma once
// Rows of texels on their way to a texture: copied with an optional
// blue-red swap, each row and the rows below padded with zero texels.

#include <cstdint>

namespace render {

// Copies 'height' rows of 'width' texels of 'bytesPerTexel' bytes (source
// and destination advancing by their own strides; the source's may be
// negative). With 'swap' every texel is a 32-bit word whose bytes 0 and 2
// change places. After each row come 'extraTexels' zero texels; after the
// rows, 'extraRows' rows of (width + extraTexels) zero texels.
void convertTextureRows(const uint8_t* source, int32_t bytesPerTexel, int64_t sourceStride, int64_t destinationStride,
                        int32_t width, int32_t height, int32_t extraTexels, int32_t extraRows, uint8_t* destination,
                        bool swap);

} // namespace render
