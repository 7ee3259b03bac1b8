#pragma once
// The repeated box blur shared by the blur filter and the shadow family's
// masks: one pass direction at a time over rows, each result row written
// transposed, so that two calls blur both axes over contiguous memory.
//
// A box of width b (at most 254 and half the row) has 2h + 1 whole pixels
// of weight f and an edge pixel of weight m on each side, total weight r;
// f (64 down to 1) keeps f * b below 128 for b < 64, so that a 16-bit lane
// of the packed sums never passes 254 * 255. The row's end pixels are
// replicated outward; each output channel is (reciprocal * sum) >> 24.

#include <cstdint>

namespace render {

struct BlurBoxParameters {
    int32_t halfCount;        // h + 1
    int32_t window;           // 2h + 2
    int32_t divisorShift;     // log2(r) when the shift form applies, else 0
    uint32_t reciprocal;      // floor(2^24 / r) + 1
    int32_t fullWeight2;      // 2f(h + 1)
    int32_t weightShift;      // log2(f)
    int32_t edgeWeight;       // m
    int32_t edgeComplement;   // f - m
    int32_t edgeShift;        // log2(m) for a power of two m, else 0
    int32_t complementShift;  // log2(f - m) for a power of two, else 0
    int32_t middleCount;      // n - (2h + 2)
};

// The interior of one pass over a row of 32-bit pixels, where the whole
// window lies inside the row: length - 2 * radius pixels. Output k reads
// source pixel k (leaving the window) and pixel k + 2 * radius (entering
// it); per byte lane, in 16-bit wrapping arithmetic with S the running sum,
//   A = S + edgeEnter * in - edgeLeave * out,
//   output byte = ((A zero-extended to 32 bits) * scale) >> 24, low 8 bits,
//   S = S + 2^shift * (in - out).
// Each output goes to 'destination', which then advances by
// destinationStep bytes. On return 'source' and 'destination' point past
// the interior and the sums are stored back: sums[0] holds the lanes of
// bytes 1 (low half) and 3 (high half), sums[1] those of bytes 0 and 2.
struct BlurPassState {
    const uint8_t* source;
    uint8_t* destination;
    int16_t edgeEnter;   // weight of the pixel entering the window
    int16_t edgeLeave;   // weight of the pixel leaving it
    int32_t destinationStep;
    int32_t length;
    int32_t radius;
    int32_t scale;
    int16_t shift;
    uint32_t sums[2];
};
void blurPassInterior(BlurPassState& state);

// Factor of the blur margins by quality: 0, 1.0, 2.1, 2.7, 3.1, 3.5, 3.8,
// 4.0, 4.2, 4.4, 4.6 for 0..10, quality / 2 for any other.
float blurQualityFactor(int32_t quality);

// The box of one pass over rows of n pixels; false when no blurring is
// needed along this axis.
bool blurBoxParameters(int32_t n, double size, BlurBoxParameters& out);

// Blurs 'rows' rows of n premultiplied 32-bit pixels 'passes' times. Row r
// starts at source + r * sourceRowBytes; its pixel k is written to
// destination + r * 4 + k * destinationStep (bytes). The rows must not
// overlap the destination.
void blurRows(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination, int32_t destinationStep, int32_t n,
              int32_t rows, int32_t passes, double size);

// The same over rows of 8-bit values (one byte per pixel; row r's output
// starts r bytes further).
void blurAlphaRows(const uint8_t* source, int32_t sourceRowBytes, uint8_t* destination, int32_t destinationStep,
                   int32_t n, int32_t rows, int32_t passes, double size);

} // namespace render
