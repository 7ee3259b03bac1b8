/*
 * Settles each macroblock's mode and vectors in raster order before moving to the next. A
 * zero-vector SAD is taken first; unless a refresh is due, BlockSearch then costs full-pixel
 * positions and the half-pixel neighbours of the winner, once for the 16x16 block and once for
 * each 8x8 block. The resulting costs are compared with margins that favour the zero vector over
 * other vectors, one vector over four, and inter over intra. During the search the best cost so
 * far is the SAD limit, so a losing position is dropped early.
 */
#include "media/video/codecs/sorenson/SorensonMotionSearch.h"

#include "media/video/codecs/sorenson/SorensonEncoderCore.h"
#include "media/video/codecs/sorenson/SorensonModes.h"
#include "media/video/codecs/sorenson/SorensonVectorPrediction.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

namespace media::video {

namespace {

// Compared before the increment: after a reset to 0 a macroblock can go through 131 pictures, and
// the 132nd forces it to intra.
constexpr int32_t kRefreshDue = 131;
// Above the largest possible 16x16 SAD, 256 * 255 = 65280, so the zero-vector sum is never cut
// short.
constexpr int32_t kExactLimit = 131072;
constexpr int32_t kFourVectorMargin = 100;
constexpr int32_t kIntraMargin = 500;

template<int kSize>
int32_t sad(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t limit)
{
    // A best cost that carries the zero-vector bonus can be zero or negative. The 0 returned here
    // is not below it, so the candidate loses without a pixel being read.
    if (limit <= 0)
        return 0;
    int32_t sum = 0;
    for (int row = 0; row < kSize; ++row, a += aStride, b += bStride) {
        for (int x = 0; x < kSize; ++x)
            sum += std::abs(int32_t(a[x]) - int32_t(b[x]));
        if (sum >= limit)
            return sum;
    }
    return sum;
}

// The full-pixel window of a block: positions whose top-left corner lies
// between these bounds.
struct Window {
    int32_t minX, maxX, minY, maxY;

    bool holds(int32_t x, int32_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

struct Candidate {
    int32_t cost;
    int32_t x, y;   // full pixels, or half pixels after the refinement
};

// Searching one input block of kSize against the reference.
template<int kSize>
class BlockSearch {
public:
    BlockSearch(const SorensonEncoderCore& core, const uint8_t* input, int32_t inputStride)
        : m_planes(core.frames[1 - core.current].luma), m_stride(core.lumaStride), m_input(input), m_inputStride(inputStride)
    {
    }

    int32_t costAt(int plane, int32_t x, int32_t y, int32_t limit) const
    {
        // Positions left of or above the picture give negative offsets, so the reference planes
        // need border pixels around them.
        return sad<kSize>(m_input, m_inputStride, m_planes[plane] + ptrdiff_t(y) * m_stride + x, m_stride, limit);
    }

    // Every position of the window but 'best' itself, rows outer; a strictly
    // smaller cost wins.
    Candidate fullPixel(const Window& w, Candidate best) const
    {
        // Kept apart because 'best' changes during the scan. The start must not be costed again:
        // its cost may hold a bonus that a plain SAD lacks.
        const int32_t skipX = best.x, skipY = best.y;
        for (int32_t y = w.minY; y <= w.maxY; ++y) {
            for (int32_t x = w.minX; x <= w.maxX; ++x) {
                if (x == skipX && y == skipY)
                    continue;
                const int32_t cost = costAt(kFullPlane, x, y, best.cost);
                if (cost < best.cost)
                    best = { cost, x, y };
            }
        }
        return best;
    }

    // The eight half-pixel neighbours of a full-pixel best whose full-pixel
    // step stays in the window; the result is in half pixels.
    Candidate halfPixel(const Window& w, Candidate best) const
    {
        // The full-pixel centre stays fixed while 'best' moves to half-pixel units.
        const int32_t px = best.x, py = best.y;
        best.x = 2 * px;
        best.y = 2 * py;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !w.holds(px + dx, py + dy))
                    continue;
                // A half-pixel plane's sample at x lies between x and x + 1, so a step to the left
                // reads from px - 1. With px = 10 and dx = -1, column 9 of the plane is compared
                // and x becomes 19.
                const int plane = dx && dy ? kHalfXY : dy ? kHalfY : kHalfX;
                const int32_t cost = costAt(plane, dx < 0 ? px - 1 : px, dy < 0 ? py - 1 : py, best.cost);
                if (cost < best.cost)
                    best = { cost, 2 * px + dx, 2 * py + dy };
            }
        }
        return best;
    }

private:
    uint8_t* const* m_planes;
    int32_t m_stride;
    const uint8_t* m_input;
    int32_t m_inputStride;
};

int32_t activityOfMacroblock(const uint8_t* input, int32_t stride)
{
    int32_t sum = 0;
    for (int block = 0; block < 4; ++block)
        sum += blockActivity(input + ptrdiff_t(block >> 1) * 8 * stride + (block & 1) * 8, stride);
    return sum;
}

}

int32_t sad16(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t limit) { return sad<16>(a, aStride, b, bStride, limit); }

int32_t sad8(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t limit) { return sad<8>(a, aStride, b, bStride, limit); }

int32_t blockActivity(const uint8_t* block, int32_t stride)
{
    int32_t sum = 0;
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            sum += block[ptrdiff_t(row) * stride + x];
    // Adding 32 rounds to nearest: a sum of 100 gives 132 >> 6 = 2.
    const int32_t mean = (sum + 32) >> 6;
    int32_t activity = 0;
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            activity += std::abs(int32_t(block[ptrdiff_t(row) * stride + x]) - mean);
    return activity;
}

void decideMacroblocks(SorensonEncoderCore& core, const uint8_t* inputLuma)
{
    const SorensonPictureState& p = core.picture;
    const int32_t aw = p.alignedWidth, ah = p.alignedHeight;
    const uint8_t* reference = core.frames[1 - core.current].luma[kFullPlane];
    SorensonVectorField field(core.mbVectors, p.mbColumns);
    int32_t maxSad = 0, intra = 0;

    for (int32_t row = 0; row < p.mbRows; ++row) {
        for (int32_t column = 0; column < p.mbColumns; ++column) {
            const size_t index = size_t(row) * size_t(p.mbColumns) + size_t(column);
            const int32_t mbX = column * 16, mbY = row * 16;
            const uint8_t* input = inputLuma + ptrdiff_t(mbY) * aw + mbX;
            // Taken before the refresh test, so refreshed macroblocks also count towards the
            // largest SAD.
            const int32_t sad0 = sad16(input, aw, reference + ptrdiff_t(mbY) * core.lumaStride + mbX, core.lumaStride, kExactLimit);
            maxSad = std::max(maxSad, sad0);

            if (core.refreshCounters[index]++ == kRefreshDue) {
                core.mbModes[index] = kIntra;
                field.setAll(column, row, {});
                core.refreshCounters[index] = 0;
                ++intra;
                continue;
            }

            // The zero vector starts with a bonus of 100: with sad0 = 900 its cost is 800, and
            // another vector needs a SAD of 799 or less to replace it.
            Candidate best16 { sad0 - kFourVectorMargin, mbX, mbY };
            int32_t cost4 = INT_MAX;
            SorensonVector blockVectors[4];
            if (core.options.zeroMotionOnly) {
                // Half-pixel units, so that the subtraction at the end gives a zero vector. cost4
                // stays at INT_MAX, which rules out four vectors.
                best16.x *= 2;
                best16.y *= 2;
            } else {
                const BlockSearch<16> search(core, input, aw);
                // Full-pixel steps of -4 to 3 around the macroblock, so the vectors run from -8 to
                // 6 in half pixels.
                const Window w16 { std::max(mbX - 4, -8), std::min(mbX + 3, aw - 8), std::max(mbY - 4, -8), std::min(mbY + 3, ah - 8) };
                best16 = search.halfPixel(w16, search.fullPixel(w16, best16));
                cost4 = 0;
                for (int block = 0; block < 4; ++block) {
                    const int32_t bx = mbX + 8 * (block & 1), by = mbY + 8 * (block >> 1);
                    const BlockSearch<8> search8(core, inputLuma + ptrdiff_t(by) * aw + bx, aw);
                    // Centred on the block itself, not on the 16x16 result. With bx = 24 only
                    // columns 23 and 24 are tried, so vector components run from -2 to 0 in half
                    // pixels.
                    const Window w8 { -8 < bx ? bx - 1 : -8, std::min(bx, aw - 8), -8 < by ? by - 1 : -8, std::min(by, ah - 8) };
                    // No position is skipped: the start lies outside the window.
                    const Candidate found = search8.halfPixel(w8, search8.fullPixel(w8, { INT_MAX, INT_MIN, INT_MIN }));
                    cost4 += found.cost;
                    blockVectors[block] = { found.x - 2 * bx, found.y - 2 * by };
                }
            }

            // Four vectors must win by more than the margin: against a one-vector cost of 800,
            // cost4 has to be 699 or less.
            const bool fourVectors = cost4 < best16.cost - kFourVectorMargin;
            const int32_t interCost = fourVectors ? cost4 : best16.cost;
            // Activity is never negative: below a margin's cost it cannot decide.
            if (interCost > kIntraMargin && activityOfMacroblock(input, aw) < interCost - kIntraMargin) {
                core.mbModes[index] = kIntra;
                // Overwrites whatever vectors the field still holds for this macroblock, since the
                // field is not cleared beforehand.
                field.setAll(column, row, {});
                core.refreshCounters[index] = 0;
                ++intra;
            } else if (fourVectors) {
                core.mbModes[index] = kInter4V;
                for (int block = 0; block < 4; ++block)
                    field.set(column, row, block, blockVectors[block]);
            } else {
                core.mbModes[index] = kInter;
                field.setAll(column, row, { best16.x - 2 * mbX, best16.y - 2 * mbY });
            }
        }
    }
    core.maxZeroSad = maxSad;
    core.intraDecided = intra;
}

}
