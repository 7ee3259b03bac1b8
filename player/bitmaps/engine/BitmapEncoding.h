#pragma once
// The JPEG and JPEG XR encoders of bitmap data. JPEG goes over the
// system's libjpeg (through the C shim of player/loading/images/jpeg): a
// rectangle of a 32-bit store, its colour read from the stored words (alpha
// ignored, so transparent pixels come out over black). JPEG XR goes over
// libjxr's coder into a JxrContainer (JpegXrEncoding.cpp).

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <vector>

namespace render { class LockablePixelStore; }

namespace coreplayer {


// Side limit of the JPEG encoder; a larger store fails at once.
inline constexpr int32_t kJpegMaxSide = 65500;

// Appends the JPEG of 'rect' (inside the store, non-empty) at 'quality'
// (0-100) to 'out'; false on failure (a store side above kJpegMaxSide, no
// pixels, a library error).
bool encodeJpeg(render::LockablePixelStore& store, const render::SRECT& rect, int32_t quality, std::vector<uint8_t>& out);

// Appends the JPEG XR file of 'rect' (inside the store, non-empty) to
// 'out': 24-bit BGR for an opaque store; for a transparent one 32-bit
// premultiplied BGRA, alpha coded in the same codestream, trimFlexBits 0.
// 'quantization' 0 is lossless, 1-100 a quantizer of 2-120;
// 'colourFormat' 1 YUV 4:2:0, 2 YUV 4:2:2, 3 YUV 4:4:4. False when the
// coder or the container fails (trimFlexBits above 15 included).
bool encodeJpegXr(render::LockablePixelStore& store, const render::SRECT& rect, int32_t quantization, int32_t colourFormat,
                  int32_t trimFlexBits, std::vector<uint8_t>& out);

} // namespace coreplayer
