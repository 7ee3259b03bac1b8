/*
 * Computes filter thresholds from the quantisation tables, lays decoded rows out as padded planes
 * and smooths the block edges in them. For each plane, fillJpegPlaneRow runs for every image row,
 * then finishJpegPlane, then deblockJpegPlane. The filter handles vertical edges alone: it writes
 * its result transposed, so a second pass covers the horizontal edges and turns the plane upright
 * again.
 */
#include "player/loading/images/jpeg/JpegDeblocking.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coreplayer {

JpegThresholds jpegThresholds(uint32_t strength, int64_t table0Sum, int64_t table1Sum)
{
    // At strength 256 (1.0) this is the sum divided by 64, the mean of a table's 64 entries: a sum
    // of 1024 gives 16. Without table 1, chroma takes the luma threshold.
    int64_t luma = table0Sum < 0 ? 0 : int64_t(strength) * table0Sum / 16384;
    int64_t chroma = table1Sum < 0 ? luma : int64_t(strength) * (luma + table1Sum) / 16384;
    auto clampInt = [](int64_t v) { return int32_t(std::min<int64_t>(v, INT32_MAX)); };
    return { clampInt(luma), clampInt(chroma) };
}

namespace {

// table(d) for d in -256..255, indexed by d + 256.
struct Ramp {
    int16_t values[512];

    explicit Ramp(int32_t t)
    {
        // Corrections grow up to g, then fall back to 0 at 2g, so large steps, likely real detail,
        // are left alone. With t = 40, g is 10: d = 6 gives 6, 14 gives 6 and 20 gives 0. The
        // limit of 127 keeps 2g inside the table.
        int32_t g = std::min(t / 4, 127);
        for (int32_t d = -256; d < 256; ++d) {
            int32_t a = d < 0 ? -d : d;
            int32_t v = 0;
            if (a < g)
                v = d;
            else if (a < 2 * g)
                v = (d < 0 ? -1 : 1) * (2 * g - a);
            values[d + 256] = int16_t(v);
        }
    }
    int32_t operator()(int32_t d) const { return values[d + 256]; }
};

inline uint8_t clampByte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Filters the vertical block edges of one row into 'out'.
void filterRow(const uint8_t* row, uint8_t* out, int32_t width, const Ramp& ramp)
{
    memcpy(out, row, size_t(width));
    for (int32_t edge = 8; edge + 8 <= width; edge += 8) {
        // p[0] is row[edge - 1], p[1] is row[edge].
        const uint8_t* p = row + edge - 1;
        uint8_t* q = out + edge - 1;
        int32_t equal = 0;
        // Counts equal neighbours among the seven pairs across the edge. Six or more mean flat
        // areas on both sides, which get the wide smoothing.
        for (int32_t k = -3; k < 4; ++k)
            equal += p[k] == p[k + 1];
        if (equal < 6) {
            // The result lies in -127..128, well within the ramp's index range.
            int32_t d = ramp((p[-1] - 3 * p[0] + 3 * p[1] - p[2] + 4) >> 3);
            q[0] = clampByte(p[0] + d);
            q[1] = clampByte(p[1] - d);
        } else {
            for (int32_t k = -3; k <= 4; ++k) {
                // Seven taps with the centre counted twice make eight, hence the shift by 3; the 4
                // rounds. A step from 10 to 18 becomes 13 and 15 next to the edge. Reading from
                // the unfiltered row keeps neighbouring edges independent.
                int32_t sum = p[k] + 4;
                for (int32_t j = k - 3; j <= k + 3; ++j)
                    sum += p[j];
                q[k] = uint8_t(sum >> 3);
            }
        }
    }
}

// One pass: filters the vertical block edges of 'in' (width x height, height
// a multiple of 8) and writes the transpose to 'out' (height x width), eight
// rows at a time so that each output row gets eight adjacent bytes.
void filterPass(const uint8_t* in, uint8_t* out, int32_t width, int32_t height, const Ramp& ramp, uint8_t* band)
{
    for (int32_t y0 = 0; y0 < height; y0 += 8) {
        for (int32_t r = 0; r < 8; ++r)
            filterRow(in + int64_t(y0 + r) * width, band + int64_t(r) * width, width, ramp);
        for (int32_t x = 0; x < width; ++x) {
            // Output rows are 'height' bytes long, as the plane is now on its side.
            uint8_t* column = out + int64_t(x) * height + y0;
            for (int32_t r = 0; r < 8; ++r)
                column[r] = band[int64_t(r) * width + x];
        }
    }
}

} // namespace

void deblockJpegPlane(uint8_t* plane, uint8_t* scratch, int32_t width, int32_t height, int32_t t)
{
    Ramp ramp(t);
    // Sized for the longer side, since the passes swap width and height. Both must be multiples of
    // 8.
    std::vector<uint8_t> band(size_t(std::max(width, height)) * 8);
    filterPass(plane, scratch, width, height, ramp, band.data());
    filterPass(scratch, plane, height, width, ramp, band.data());
}

void fillJpegPlaneRow(uint8_t* plane, int32_t planeWidth, int32_t imageRow, const uint8_t* pixels,
                      int32_t imageWidth, int32_t components, int32_t component)
{
    uint8_t* row = plane + int64_t(imageRow + 8) * planeWidth;
    const uint8_t* source = pixels + component;
    for (int32_t x = 0; x < imageWidth; ++x)
        row[8 + x] = source[int64_t(x) * components];
    // The margins repeat the outermost pixels, so the image needs at least one column. A width of
    // 100 gives a plane of 128: 8 on the left, 20 on the right.
    memset(row, row[8], 8);
    memset(row + 8 + imageWidth, row[8 + imageWidth - 1], size_t(planeWidth - 8 - imageWidth));
}

void finishJpegPlane(uint8_t* plane, int32_t planeWidth, int32_t planeHeight, int32_t imageHeight)
{
    // Whole plane rows are copied, side margins included, so the image rows must be filled first.
    const uint8_t* first = plane + int64_t(8) * planeWidth;
    for (int32_t y = 0; y < 8; ++y)
        memcpy(plane + int64_t(y) * planeWidth, first, size_t(planeWidth));
    const uint8_t* last = plane + int64_t(8 + imageHeight - 1) * planeWidth;
    for (int32_t y = 8 + imageHeight; y < planeHeight; ++y)
        memcpy(plane + int64_t(y) * planeWidth, last, size_t(planeWidth));
}

} // namespace coreplayer
