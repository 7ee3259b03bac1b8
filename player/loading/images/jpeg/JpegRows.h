#pragma once
// Decoded JPEG rows into format-5 words (0xAARRGGBB, alpha 0xFF).

#include <cstdint>

namespace coreplayer {

void greyRowToArgb(const uint8_t* grey, uint32_t* out, int32_t width);
// Rows the library wrote as blue, green, red, pad: the pad becomes 0xFF.
void bgrxRowToArgb(uint32_t* row, int32_t width);
// Inverted CMYK (the colour-transform segment's convention): each of the
// first three bytes c becomes c x k / 255, rounded, with k the fourth.
void invertedCmykRowToArgb(const uint8_t* cmyk, uint32_t* out, int32_t width);
// Y, Cb and Cr from three planes of one row.
void yccRowToArgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out, int32_t width);

} // namespace coreplayer
