#pragma once
// Software decoders of GPU texture blocks into 32-bit pixels (bytes blue,
// green, red, alpha; rows packed), for the compressed-texture container.
// Sizes are powers of two; every block writes only the pixels inside the
// image. A second image carrying alpha follows the first in the same
// buffer, at the first image's size.

#include <cstdint>

namespace render {

// 4 x 4 block counts of a level.
inline int32_t blockCount(int32_t pixels) { return pixels < 4 ? 1 : pixels / 4; }
// PVRTC reads at least 2 x 2 blocks.
inline int32_t pvrtcBlockCount(int32_t pixels) { return pixels < 8 ? 2 : pixels / 4; }

// S3TC: 8-byte DXT1 blocks (alpha 255 everywhere), 16-byte DXT5 blocks.
void decodeDxt1Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height);
void decodeDxt5Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height);

// ETC1: the colour pass writes blue, green, red and 255; the alpha pass only
// byte 3, from the decoded green of the (alpha) image.
void decodeEtc1Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, bool alphaPass);
// One half of an ETC1 block into a 4 x 4 RGB buffer (pixel (x, y) at byte
// (x + 4y) * 3). 'red', 'green', 'blue' are the 8-bit base colour; with
// 'flip' the half is 4 wide and 2 tall, else 2 wide and 4 tall. The
// modifier index of pixel (x, y) is bit 16 + (4x + y) (high) and bit
// 4x + y (low) of 'indexBits'.
void etc1DecodeSubBlock(uint8_t* block, int32_t red, int32_t green, int32_t blue, const int32_t modifiers[4],
                        uint32_t indexBits, bool secondHalf, bool flip);

// A whole ETC1 block (individual or differential, with the flip bit) into
// a 4 x 4 RGB buffer laid out as for etc1DecodeSubBlock.
void etc1DecodeBlock(const uint8_t* block, uint8_t rgb[48]);

// ETC2: 8-byte RGB blocks, or 16-byte blocks of 8 bytes of EAC alpha then
// the colour block. Every mode (individual, differential, T, H, planar) is
// read; there is no punch-through variant. Colour-only pixels are opaque.
void decodeEtc2Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, bool withAlpha);
// One ETC2 colour block into a 4 x 4 RGB buffer (as etc1DecodeBlock).
void etc2DecodeColourBlock(const uint8_t* block, uint8_t rgb[48]);
// One EAC alpha block into 16 alpha values, pixel (x, y) at x + 4y.
void eacDecodeAlphaBlock(const uint8_t* block, uint8_t alpha[16]);

// The colour conversion of the luma-in-alpha formats, pixel by pixel
// (source and target may be the same rows): with a, r, g, b of the source,
// red r + a - g, green g + a - 128, blue a + 256 - g - r (each clamped to
// 0..255), alpha b.
void convertLumaInAlpha(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t sourceStride,
                        int32_t targetStride);

// PVRTC 4 bpp, blocks in twiddled order, neighbours clamped at the edges.
// The colour pass writes all four bytes; the alpha pass only byte 3, from
// the decoded green of the (alpha) image.
void decodePvrtcImage(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, bool alphaPass);
// The block index of block (x, y) in an image of width x height blocks.
uint32_t pvrtcTwiddleIndex(uint32_t width, uint32_t height, uint32_t x, uint32_t y);
// The colour at (x, y) (the pixel's position relative to the four block
// centres) from the four neighbouring block colours, each red, green, blue
// and alpha at 5 bits (4 for alpha); the result in 8 bits per channel.
void pvrtcInterpolateColours(const int32_t topLeft[4], const int32_t topRight[4], const int32_t bottomLeft[4],
                             const int32_t bottomRight[4], int32_t x, int32_t y, int32_t out[4]);

} // namespace render
