#pragma once
// The fifteen texture formats of the 3D context by code (1 bgra ... 15
// compressedYCoCgAlphaSRGB; codes 0 and 16 are all zero): bytes per texel
// (per 4 x 4 block for block size 4), the lowest profile that may use it,
// whether it may be a render target, the sampler read mode it demands and
// its format without the sRGB variant.

#include <cstdint>

namespace render {

struct TextureFormatInfo {
    int32_t code;
    int32_t bytesPerUnit;
    int32_t minimumProfile;
    bool renderable;
    uint8_t readMode;   // 0 plain, 1 compressed, 2 compressed alpha, 4 one channel, 5 two channels, 6 YCoCg
    int32_t blockSize;
    int32_t baseFormat;

    // The entry of 'code'; the all-zero entry for a code outside 0..16.
    static const TextureFormatInfo& of(int32_t code);
};

} // namespace render
