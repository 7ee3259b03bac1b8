/*
 * Forms motion-compensated 8x8 blocks in two steps: predictBlock averages reference pixels into a
 * packed 64-byte array, then storePrediction adds the residual and writes the result to a frame.
 * The chroma functions turn luma vectors into half-pixel vectors of the same kind that
 * predictBlock takes. Vectors may point past the picture's edge, which is why fillBorders
 * replicates the edge pixels around a plane before it serves as a reference. Nothing here holds
 * state between calls.
 */
#include "media/video/codecs/sorenson/SorensonPrediction.h"

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace media::video {

namespace {

// Goes through memcpy because a displaced block can start at any byte address. The averages treat
// each byte alone, so the machine's byte order does not matter.
uint32_t load32(const uint8_t* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

void store32(uint8_t* p, uint32_t word) { std::memcpy(p, &word, 4); }

// (a + b + 1) >> 1 in each byte, without carries between bytes.
uint32_t average2(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// (a + b + c + d + 2) >> 2 in each byte: the high six bits and the low two
// bits of each byte are summed apart.
uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Each byte sums to at most 4 x 3 + 2 = 14, so nothing carries into the next byte.
    const uint32_t low = (a & 0x03030303u) + (b & 0x03030303u) + (c & 0x03030303u) + (d & 0x03030303u) + 0x02020202u;
    const uint32_t high = ((a & 0xFCFCFCFCu) >> 2) + ((b & 0xFCFCFCFCu) >> 2) + ((c & 0xFCFCFCFCu) >> 2) + ((d & 0xFCFCFCFCu) >> 2);
    // The mask drops the bits that the shift brings down from the neighbouring byte. The largest
    // result is 252 + 3 = 255.
    return high + ((low >> 2) & 0x0F0F0F0Fu);
}

const uint8_t* displaced(const uint8_t* source, int32_t stride, int32_t vx, int32_t vy)
{
    // The shift rounds down, also for negative vectors: -3 gives -2 whole pixels, and its set low
    // bit adds the half, making -1.5.
    return source + ptrdiff_t(vy >> 1) * stride + (vx >> 1);
}

}

void predictBlock(const uint8_t* source, int32_t stride, int32_t vx, int32_t vy, uint8_t prediction[64])
{
    const uint8_t* a = displaced(source, stride, vx, vy);
    const bool halfX = vx & 1, halfY = vy & 1;
    for (int row = 0; row < 8; ++row, a += stride) {
        // Two words per row. A horizontal half reads a ninth column and a vertical half a ninth
        // row, so those pixels must be readable too.
        for (int half = 0; half < 8; half += 4) {
            const uint8_t* p = a + half;
            uint32_t word;
            if (!halfX && !halfY)
                word = load32(p);
            else if (halfX && !halfY)
                word = average2(load32(p), load32(p + 1));
            else if (!halfX)
                word = average2(load32(p), load32(p + stride));
            else
                word = average4(load32(p), load32(p + 1), load32(p + stride), load32(p + stride + 1));
            store32(prediction + row * 8 + half, word);
        }
    }
}

void predictBlockPixelwise(const uint8_t* source, int32_t stride, int32_t vx, int32_t vy, uint8_t prediction[64])
{
    const uint8_t* origin = displaced(source, stride, vx, vy);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const uint8_t* p = origin + ptrdiff_t(row) * stride + column;
            // Reads all four pixels even for a whole-pixel vector, so a 9x9 area must always be
            // readable here.
            const int a = p[0], b = p[1], c = p[stride], d = p[stride + 1];
            int value;
            if (!(vx & 1) && !(vy & 1))
                value = a;
            else if (vx & 1 && !(vy & 1))
                value = (a + b + 1) >> 1;
            else if (!(vx & 1))
                value = (a + c + 1) >> 1;
            else
                value = (a + b + c + d + 2) >> 2;
            prediction[row * 8 + column] = uint8_t(value);
        }
    }
}

void storePrediction(const uint8_t prediction[64], const int16_t* residual, int32_t residualPitch, uint8_t* out, int32_t stride)
{
    for (int row = 0; row < 8; ++row) {
        uint8_t* line = out + ptrdiff_t(row) * stride;
        // Without a residual the prediction is already in 0..255 and needs no clamping.
        if (!residual) {
            std::memcpy(line, prediction + row * 8, 8);
            continue;
        }
        for (int column = 0; column < 8; ++column)
            line[column] = uint8_t(std::clamp(prediction[row * 8 + column] + residual[row * residualPitch + column], 0, 255));
    }
}

int32_t chromaVector(int32_t v)
{
    const int32_t magnitude = std::abs(v);
    // Halves the vector for the half-size chroma plane and rounds quarter positions to the half
    // pixel: 4 gives 2, while 5 gives 2 | 1 = 3. Working on the magnitude keeps it symmetric, so
    // -5 gives -3.
    const int32_t c = (magnitude >> 1) | (magnitude % 4 != 0 ? 1 : 0);
    return v < 0 ? -c : c;
}

int32_t chromaVectorOfSum(int32_t sum)
{
    // The sum of four vectors counts sixteenths of a chroma pixel, and each full 16 is two half
    // pixels. Four vectors of 5 sum to 20: kRounding[4] + 2 x 1 = 3, the same as chromaVector(5).
    static constexpr int32_t kRounding[16] = { 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2 };
    const int32_t magnitude = std::abs(sum);
    const int32_t c = kRounding[magnitude % 16] + 2 * (magnitude / 16);
    return sum < 0 ? -c : c;
}

void copyArea(const uint8_t* source, uint8_t* out, int32_t stride, int32_t width, int32_t height)
{
    // Both planes share one stride, and the areas must not overlap.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(out + ptrdiff_t(row) * stride, source + ptrdiff_t(row) * stride, size_t(width));
}

void fillBorders(uint8_t* plane, int32_t stride, int32_t width, int32_t height, int32_t border)
{
    // The sides come first: the rows copied below include them, which fills the corners as well.
    // The stride must hold width + 2 x border bytes.
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* line = plane + ptrdiff_t(row) * stride;
        std::memset(line - border, line[0], size_t(border));
        std::memset(line + width, line[width - 1], size_t(border));
    }
    const size_t rowBytes = size_t(width + 2 * border);
    uint8_t* first = plane - border;
    uint8_t* last = first + ptrdiff_t(height - 1) * stride;
    for (int32_t k = 1; k <= border; ++k) {
        std::memcpy(first - ptrdiff_t(k) * stride, first, rowBytes);
        std::memcpy(last + ptrdiff_t(k) * stride, last, rowBytes);
    }
}

}
