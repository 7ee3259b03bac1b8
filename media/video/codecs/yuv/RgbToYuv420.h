#pragma once
// RGB pictures to Y, U, V 4:2:0 planes for the camera encoder.

#include <cstdint>

namespace media::video {

struct PixelImage;
struct YuvToRgbConverter;

// The process-wide product tables (Y, U and V from R, G and B). Their
// content never changes, so they are filled once whatever calls first.
void fillRgbToYuvTables();

// Converts a 24-bit (format 2) or 32-bit (format 3) picture into planes of
// the aligned size: luma rows alignedWidth bytes apart, chroma rows
// alignedWidth / 2. The converter is not used. False when the source's
// format or size does not fit the call.
bool rgb24ToYuv420(const YuvToRgbConverter* converter, const PixelImage& source, int32_t alignedWidth, int32_t alignedHeight, uint8_t* const planes[3]);
bool rgb32ToYuv420(const YuvToRgbConverter* converter, const PixelImage& source, int32_t alignedWidth, int32_t alignedHeight, uint8_t* const planes[3]);

}
