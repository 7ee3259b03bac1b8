// The runs' lane sums: the one-word form against the lane-by-lane one.

#include "render/raster/context/PixelRun.h"

#include "render/raster/primitives/RasterFlags.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace coreplayer;

namespace {

using coreplayer::testing::SimdFlag;

// Both forms start from the same sums. Fixed cases check each against a worked total with the
// vector flag on and then off, and random input then checks the two against each other. A weight
// of 1 makes addLanes a plain addition, the only case in which the two can agree.
TEST(PixelRunSums, OneWordSumIsTheLaneByLaneSum)
{
    SimdFlag flag;
    struct Case {
        uint16_t sum[4];
        render::RPixel pixel;
        uint16_t out[4];
    };
    // Each lane is kept modulo 0x10000. In the last row 0xfffe + 0xff is 0x100fd, so 0x00fd stays
    // and the neighbouring lanes must not see the carry.
    const Case cases[] = {
        { { 0, 0, 0, 0 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        // A lane that wraps carries nothing into the next one.
        { { 0xffff, 0, 0xffff, 0 }, { 1, 0, 1, 0 }, { 0, 0, 0, 0 } },
        { { 0x7fff, 0x7fff, 0x7fff, 0x7fff }, { 1, 1, 1, 1 }, { 0x8000, 0x8000, 0x8000, 0x8000 } },
        { { 0x8000, 0x8001, 0xff00, 0x00ff }, { 0x8000, 0x8000, 0x0100, 0xff01 }, { 0, 1, 0, 0 } },
        { { 0x1234, 0xfffe, 0, 0xffff }, { 0xff, 0xff, 0xff, 0xff }, { 0x1333, 0x00fd, 0xff, 0xfe } },
    };
    for (bool vector : { true, false }) {
        render::setSimdAvailable(vector);
        for (const Case& c : cases) {
            // Both functions add in place, so each needs its own copy of the starting sums.
            uint16_t word[4] = { c.sum[0], c.sum[1], c.sum[2], c.sum[3] };
            uint16_t lanes[4] = { c.sum[0], c.sum[1], c.sum[2], c.sum[3] };
            render::addLanesOnce(word, c.pixel);
            render::addLanes(lanes, c.pixel, 1);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(word[i], c.out[i]) << "lane " << i << " vector " << vector;
                EXPECT_EQ(lanes[i], c.out[i]) << "lane " << i;
            }
        }
    }
    // The loop above ends with the flag off; the random rounds are to run with it on.
    render::setSimdAvailable(true);
    // The fixed seed repeats the same sequence on every run, so the round number in a failure
    // message is enough to reproduce it.
    std::mt19937 random(93);
    for (int n = 0; n < 20000; ++n) {
        uint16_t word[4], lanes[4];
        for (int i = 0; i < 4; ++i)
            word[i] = lanes[i] = uint16_t(random());
        render::RPixel p { uint16_t(random()), uint16_t(random()), uint16_t(random()), uint16_t(random()) };
        render::addLanesOnce(word, p);
        render::addLanes(lanes, p, 1);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(word[i], lanes[i]) << "lane " << i << " at " << n;
    }
}

// The vector form against the scalar one (flag off), for the run sums and
// for a pixel's channels.
TEST(PixelRunSums, WeightedLanesAreTheScalarProducts)
{
    SimdFlag flag;
    // Weights of partial pixels (1..15 sub-samples), the edges of the
    // vector form (0xffff) and past it, sums up to 0xffff and totals that
    // wrap.
    const uint32_t weights[] = { 0, 1, 2, 3, 7, 15, 16, 255, 0x7fff, 0x8000, 0xffff, 0x10000, 0x12345 };
    const uint16_t edgeSums[][4] = { { 0, 0, 0, 0 }, { 0xffff, 0x8000, 0x7fff, 1 }, { 4080, 255, 16, 0xffff } };
    std::mt19937 random(92);
    for (uint32_t weight : weights) {
        for (int n = 0; n < 500; ++n) {
            uint16_t sum[4];
            for (int i = 0; i < 4; ++i)
                sum[i] = n < 3 ? edgeSums[n][i] : uint16_t(random());
            const render::RPixel pixel { sum[0], sum[1], sum[2], sum[3] };
            uint32_t vector[4], fromPixel[4], scalar[4];
            for (int i = 0; i < 4; ++i)
                vector[i] = fromPixel[i] = scalar[i] = n % 2 ? uint32_t(random()) : 0xfffff000u + uint32_t(i);
            render::setSimdAvailable(true);
            render::addWeightedLanes(vector, sum, weight);
            render::addWeightedLanes(fromPixel, pixel, weight);
            // The flag picks the form at the time of the call, so the reference has to be computed
            // after this switch, and each round turns the flag on again first.
            render::setSimdAvailable(false);
            render::addWeightedLanes(scalar, sum, weight);
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(vector[i], scalar[i]) << "weight " << weight << " lane " << i << " at " << n;
                ASSERT_EQ(fromPixel[i], scalar[i]) << "pixel, weight " << weight << " lane " << i << " at " << n;
            }
        }
    }
    // Worked totals catch a mistake that both forms share, which comparing them cannot. Lane 1
    // gives 20 + 3 * 65535 = 196625, which is lost if a product or total is cut to 16 bits.
    const uint16_t sum[4] = { 1, 0xffff, 255, 4080 };
    const uint32_t expected[4] = { 13, 20 + 3 * 0xffffu, 30 + 765, 40 + 12240 };
    for (bool vector : { true, false }) {
        render::setSimdAvailable(vector);
        uint32_t accumulator[4] = { 10, 20, 30, 40 };
        render::addWeightedLanes(accumulator, sum, 3);
        uint32_t fromPixel[4] = { 10, 20, 30, 40 };
        render::addWeightedLanes(fromPixel, render::RPixel { 1, 0xffff, 255, 4080 }, 3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(accumulator[i], expected[i]) << "lane " << i << " vector " << vector;
            EXPECT_EQ(fromPixel[i], expected[i]) << "pixel, lane " << i << " vector " << vector;
        }
    }
}

} // namespace
