#pragma once
// The endpoint planes of QTF block groups: small JPEG XR images holding the
// first colour (or alpha value) of every block in their upper half, one
// pixel row per block row, and the second in their lower half; their
// values are packed into the block fields of the family.

#include "render/bitmaps/codecs/JxrPlaneImage.h"

#include <cstdint>

namespace render {

enum class QtfEndpointRole : int32_t {
    DxtColours,    // 565 image, colour 0 and colour 1 of a DXT colour block
    DxtAlpha,      // grey image, alpha 0 and alpha 1 of a DXT5 block
    PvrtcColours,  // 555 image, colours A and B (blocks in twiddled order)
    Etc1Colours,   // 555 image, the two base colours by the differential bit
    Etc2Colours,   // 8-bit BGR image, the colours by the block's mode
    Etc2Alpha,     // grey image of one row per block row: the EAC base value
};

struct QtfEndpointPlane {
    QtfEndpointRole role;
    // Byte of the block where the colour (or alpha) block starts: 8 for the
    // colour half of 16-byte blocks.
    int32_t offset = 0;
    // ETC2: the block's 2-bit mode is parked in the colour block's byte 7
    // (0 T, 1 H, 2 differential, 3 planar); without, the values' low bits
    // choose it. PVRTC: whether the format has alpha (without, both
    // colours are marked opaque).
    bool blockModes = false;
    bool withAlpha = false;
    uint32_t columns = 0;
    uint32_t rows = 0;
    int32_t blockBytes = 8;
    // Where a tiled image's rows may be decoded.
    JxrPlaneJobs jobs {};
};

// The glue's pixel-format code and image size a plane of this role has.
int32_t qtfEndpointPixelFormat(QtfEndpointRole role);
uint32_t qtfEndpointImageRows(const QtfEndpointPlane& plane);

// Decodes the JPEG XR file 'data' into the blocks. Blocks the image does
// not cover keep zero colours. False: a damaged image, another pixel
// format, or an image larger than expected.
bool decodeQtfEndpointPlane(const uint8_t* data, uint32_t length, const QtfEndpointPlane& plane, uint8_t* blocks);

} // namespace render
