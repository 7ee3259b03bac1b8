/*
 * Builds the packed lookup tables that turn Y, U and V samples into RGB by plain addition, and
 * repairs sums that leave 0..255. Creation allocates a record and configures it; configuring again
 * rebuilds the tables when the matrix or range differs. Pixels then add one luma, one U and one V
 * entry, and yuvSaturateLanes runs for sums with an out-of-range lane.
 */
#include "media/video/codecs/yuv/YuvToRgbConverter.h"

#include "media/video/codecs/CodecMemory.h"
#include "media/video/codecs/yuv/RgbToYuv420.h"
#include "media/video/codecs/yuv/YuvMatrixWeights.h"

#include <algorithm>

namespace media::video {

namespace {

// Takes a value scaled by 256 and rounds it to the nearest whole number.
int32_t roundedTerm(double value) { return int32_t(value + 128) >> 8; }

void buildTables(YuvToRgbConverter& c, int32_t matrixCode, bool fullRange)
{
    const LumaWeights m = lumaWeightsFor(matrixCode);
    const double kg = 1 - m.kr - m.kb;
    const double offset = fullRange ? 0 : 16;
    const double lumaScale = fullRange ? 1 : kVideoRangeLumaScale;
    const double chromaScale = fullRange ? 1 : kVideoRangeChromaScale;
    const double rv = (2 - 2 * m.kr) * chromaScale;
    const double bu = (2 - 2 * m.kb) * chromaScale;
    const double gv = m.kr * (2 - 2 * m.kr) * chromaScale / kg;
    const double gu = m.kb * (2 - 2 * m.kb) * chromaScale / kg;

    c.lumaOffset = int32_t(offset);
    // Adding 0.5 before the cast rounds to nearest: 1.16438 * 128 + 0.5 = 149.54 gives 149.
    c.lumaScale128 = int32_t(uint32_t(lumaScale * 128 + 0.5));
    c.rFromV64 = int32_t(uint32_t(rv * 64 + 0.5));
    c.bFromU64 = int32_t(uint32_t(bu * 64 + 0.5));
    c.gFromV64 = int32_t(uint32_t(gv * 64 + 0.5));
    c.gFromU64 = int32_t(uint32_t(gu * 64 + 0.5));
    c.chromaCentre = 128;

    for (int i = 0; i < 256; ++i) {
        const int luma = std::clamp(i, 16, 235);
        const uint32_t y = uint32_t(roundedTerm((luma - offset) * lumaScale * 256));
        c.lumaTable[i] = y << 22 | y << 12 | y << 2;

        const int chroma = std::clamp(i - 128, -112, 112);
        const int32_t r = roundedTerm(rv * 256 * chroma);
        const int32_t gV = roundedTerm(-gv * 256 * chroma);
        const int32_t b = roundedTerm(bu * 256 * chroma);
        const int32_t gU = roundedTerm(-gu * 256 * chroma);
        // The bias of 256 keeps each lane non-negative, so no term spills into its neighbour. For
        // SD video range, V = 240 gives chroma 112 and r = 179, stored as 435.
        c.vTable[i] = uint32_t(r + 256) << 22 | uint32_t(gV + 256) << 12 | 256u << 2;
        c.uTable[i] = 256u << 22 | uint32_t(gU + 256) << 12 | uint32_t(b + 256) << 2;
    }
}

}

uint32_t yuvSaturateLanes(uint32_t s)
{
    // Lanes go from low to high because a negative lane has borrowed 1 from the next, which must
    // be restored before that one is tested.
    for (int low = 2; low <= 22; low += 10) {
        const uint32_t lane = 0x3FFu << low;
        if (!(s & (0x100u << low)))
            continue;
        if (s & (0x200u << low)) {
            if (low < 22)
                s += 1u << (low + 10);
            s &= ~lane;
        } else {
            s |= lane;
        }
    }
    return s;
}

YuvToRgbConverter* yuvConverterCreate(int32_t matrixCode, int32_t rangeFlag)
{
    auto* converter = static_cast<YuvToRgbConverter*>(codecAlloc(sizeof(YuvToRgbConverter)));
    if (!converter)
        return nullptr;
    // The memory holds no earlier configuration to compare with, so -1 makes the configure call
    // build the tables.
    converter->matrixCode = -1;
    yuvConverterConfigure(converter, matrixCode, rangeFlag);
    fillRgbToYuvTables();
    return converter;
}

void yuvConverterConfigure(YuvToRgbConverter* converter, int32_t matrixCode, int32_t rangeFlag)
{
    // Folding the flag to 0 or 1 lets 0 and 2, both video range, compare equal and skip a rebuild.
    const uint8_t range = rangeFlag == 1 ? 1 : 0;
    if (converter->matrixCode == matrixCode && converter->rangeFlag == range)
        return;
    buildTables(*converter, matrixCode, range == 1);
    converter->matrixCode = matrixCode;
    converter->rangeFlag = range;
}

void yuvConverterDestroy(YuvToRgbConverter* converter) { codecFree(converter); }

}
