// The oversampled mode's refit of a hinted outline along its wide axis, on
// four points worked out by hand: the least-squares scale (in 64ths) and
// offset, the scale held to the span the hinting's range allows, the
// offset to a pixel, and a hinting that left the axis flat.

#include "text/engine/fonts/truetype/TrueTypeOversampling.h"

#include <gtest/gtest.h>

#include <array>

namespace fontengine {
namespace {

using Four = std::array<int32_t, 4>;

struct RefitCase {
    const char* what;
    Four original, hinted, refitted;
};

// P original and Q hinted (26.6): v = (ΣPP - (ΣP)²/n) / ((ΣPQ - ΣPΣQ/n) >> 6),
// cap = min(72, (range + 64) / (range >> 6)) or 64 for a range below a
// pixel, z = cap when cap < v else max(v, 4096 / cap), c = (ΣP - zΣQ/64) / n
// held to -64..64, and Q' = c + (zQ >> 6).
const RefitCase kRefits[] = {
    // v = 409600 / 7040 = 58, cap = 768 / 11 = 69, z = max(58, 59) = 59,
    // c = (1280 - 1298) / 4 = -4.
    {"widened by a pixel", {0, 0, 640, 640}, {0, 0, 704, 704}, {-4, -4, 645, 645}},
    // v = 4096 / 32 = 128 above cap 64 (range below a pixel): z = 64,
    // c = (128 - 64) / 4 = 16.
    {"halved", {0, 0, 64, 64}, {0, 0, 32, 32}, {16, 16, 48, 48}},
    // The divisor is 0: v = 64, z = 64, c = (128 - 40) / 4 = 22.
    {"flattened", {0, 0, 64, 64}, {10, 10, 10, 10}, {32, 32, 32, 32}},
    // z = 64, c = (4128 - 128) / 4 = 1000, held to 64.
    {"moved far", {1000, 1000, 1064, 1064}, {0, 0, 64, 64}, {64, 64, 128, 128}},
};

TEST(TrueTypeOversampling, TheWideAxisIsRefittedToTheOriginalOutline)
{
    for (bool alongX : {true, false}) {
        for (const RefitCase& c : kRefits) {
            // The narrow axis keeps what hinting gave it.
            Four narrowOriginal{1, 2, 3, 4}, narrow{5, 6, 7, 8};
            Four original = c.original, hinted = c.hinted;
            HintZone zone;
            zone.points = 4;
            zone.originalX = alongX ? original.data() : narrowOriginal.data();
            zone.currentX = alongX ? hinted.data() : narrow.data();
            zone.originalY = alongX ? narrowOriginal.data() : original.data();
            zone.currentY = alongX ? narrow.data() : hinted.data();
            GlyphRequest request;
            request.mode = 7;
            request.xFactor = alongX ? 8 : 1;
            request.yFactor = alongX ? 1 : 8;
            refitWideAxis(zone, request);
            EXPECT_EQ(hinted, c.refitted) << c.what << (alongX ? " along x" : " along y");
            EXPECT_EQ(narrow, (Four{5, 6, 7, 8})) << c.what;
            EXPECT_EQ(original, c.original) << c.what;
        }
    }
}

} // namespace
} // namespace fontengine
