#pragma once
// Decoded YUV 4:2:0 pictures to 32-bit and 16-bit pixels: whole pictures,
// fields, rows and single pixels, read from a decoder's picture fields.

#include <cstdint>

namespace media::video {

struct PixelImage;
struct VideoDecoderHead;

constexpr int32_t kYuvResultBadFormat = 50;

// Converts width x height pixels of the given planes (Y, U, V, alpha) into a
// 32-bit target with the decoder's converter. U at V + 1 means interleaved
// chroma (V, U byte pairs); otherwise an alpha plane gives premultiplied
// colour with alpha. Nothing happens when the target is smaller.
int32_t yuvConvertRows(const VideoDecoderHead& decoder, int32_t width, int32_t height, uint8_t* const planes[4], int32_t yStride,
                       int32_t uvStride, int32_t alphaStride, const PixelImage& target);

// Field 0 converts the whole picture. Field 1 or 2 converts every other
// row starting at row field - 1 into the same rows of the target, whose
// descriptor is rewritten to address them (stride doubled, height halved).
// 0 without output when the decoder has no picture; 50 when the target is
// not 32-bit.
int32_t yuvConvertField(const VideoDecoderHead& decoder, PixelImage& target, int32_t field);
int32_t yuvConvertPicture(const VideoDecoderHead& decoder, PixelImage& target);

// 'count' pixels of row y >> 16 from column x >> 16 (16.16 positions);
// opaque black when the row or the span is outside the picture.
void yuvRowToRgb32(const VideoDecoderHead& decoder, int32_t x, int32_t y, int32_t count, uint32_t* out);
// One pixel at integer x, y; opaque black outside the picture.
void yuvPixelToRgb32(const VideoDecoderHead& decoder, int32_t x, int32_t y, uint32_t* out);

// The 16-bit forms: format 4 is 5-5-5 (R in bits 10-14), format 5 is
// 5-6-5 with green's lowest bit zero. Zeros outside the picture.
void yuvRowToRgb16(const VideoDecoderHead& decoder, int32_t x, int32_t y, int32_t count, uint16_t* out, int32_t format);
void yuvPixelToRgb16(const VideoDecoderHead& decoder, int32_t x, int32_t y, uint16_t* out, int32_t format);

}
