/*
 * Builds the gamma and coverage lookup tables once and hands out pointers into them, and sorts
 * text colours into the classes that pick a coverage row. The accessors share one static object,
 * built on the first call, so the pointers stay valid until static objects are destroyed at exit.
 */
#include "render/raster/glyphs/GlyphTables.h"

#include <cmath>

namespace render {

namespace {

// Coverages at which the curves are fixed; between them a curve is the
// straight line through its neighbours (monotone, since the points are).
constexpr int kCurvePoints = 24;
constexpr uint8_t kCoverages[kCurvePoints] = { 0, 1, 2, 4, 8, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192,
    208, 224, 240, 248, 252, 254, 255 };
constexpr uint8_t kCurveValues[7][kCurvePoints] = {
    { 0, 1, 1, 2, 4, 9, 18, 28, 38, 48, 59, 70, 82, 94, 108, 122, 138, 155, 176, 202, 220, 233, 243, 255 },
    { 0, 1, 1, 3, 5, 10, 20, 31, 42, 53, 65, 77, 90, 103, 117, 132, 149, 166, 187, 212, 228, 239, 247, 255 },
    { 0, 1, 2, 4, 7, 15, 29, 44, 59, 74, 89, 104, 120, 135, 151, 167, 183, 200, 217, 236, 245, 251, 253, 255 },
    { 0, 2, 3, 6, 11, 21, 39, 56, 73, 89, 105, 121, 136, 152, 167, 182, 197, 212, 227, 241, 249, 252, 254, 255 },
    { 0, 3, 5, 8, 15, 26, 47, 65, 82, 99, 114, 130, 145, 160, 174, 188, 202, 216, 229, 243, 249, 253, 254, 255 },
    { 0, 4, 7, 12, 20, 33, 55, 75, 92, 109, 124, 139, 154, 168, 181, 194, 207, 220, 232, 244, 250, 253, 254, 255 },
    { 0, 7, 11, 17, 26, 42, 65, 85, 103, 119, 134, 149, 162, 175, 188, 200, 212, 223, 234, 245, 250, 253, 254, 255 },
};

struct Tables {
    uint8_t decode[256];
    uint8_t curves[8][256];   // row 0: the encode table

    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            double v = i / 255.0;
            decode[i] = uint8_t(std::lround(255.0 * std::pow(v, 1.8)));
            curves[0][i] = uint8_t(std::lround(255.0 * std::pow(v, 1.0 / 1.8)));
        }
        // Row c of the fixed points fills curve row c + 1, since row 0 holds the encode table.
        // Adding half the divisor rounds to nearest: in the first row, coverage 20 lies between 16
        // (value 9) and 32 (value 18), giving 9 + (9 * 4 * 2 + 16) / 32 = 11. Neighbouring
        // segments both write their common point, with the same value.
        for (int c = 0; c < 7; ++c) {
            for (int p = 0; p + 1 < kCurvePoints; ++p) {
                int x0 = kCoverages[p], x1 = kCoverages[p + 1];
                int y0 = kCurveValues[c][p], y1 = kCurveValues[c][p + 1];
                for (int x = x0; x <= x1; ++x)
                    curves[c + 1][x] = uint8_t(y0 + ((y1 - y0) * (x - x0) * 2 + (x1 - x0)) / ((x1 - x0) * 2));
            }
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

const uint8_t* gammaDecodeTable() { return tables().decode; }
const uint8_t* gammaEncodeTable() { return tables().curves[0]; }
const uint8_t (*textContrastCurves())[256] { return tables().curves; }

// Alpha is ignored and L runs from 0 to 2550. Black gives class 1, pure blue (255) class 2, pure
// red (765) class 3, pure green (1530) class 5 and white class 7.
uint8_t textLuminanceClass(uint32_t argb)
{
    int32_t l = 3 * int32_t((argb >> 16) & 0xff) + 6 * int32_t((argb >> 8) & 0xff) + int32_t(argb & 0xff);
    if (l < 255)
        return 1;
    if (l <= 764)
        return 2;
    if (l < 1275)
        return 3;
    if (l < 1530)
        return 4;
    if (l < 1785)
        return 5;
    if (l < 2040)
        return 6;
    return 7;
}

} // namespace render
