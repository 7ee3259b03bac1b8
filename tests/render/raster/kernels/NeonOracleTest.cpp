// The scalar equivalents against the vector unit's own results, recorded by
// tools/neonprobe/make-table.sh in data/neon-oracle.txt.

#include "render/raster/primitives/NeonOps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

// Comparisons go through the bits because float equality would pass -0.0 for 0.0 and would fail a
// NaN against an identical NaN.
uint32_t f2u(float f) { return std::bit_cast<uint32_t>(f); }
float u2f(uint32_t u) { return std::bit_cast<float>(u); }

using Op = std::function<uint32_t(uint32_t, uint32_t)>;

// Maps a name in the table to its operand count and its function. The count tells the reader how
// many words stand before the expected result; one-operand functions ignore their second argument.
const std::map<std::string, std::pair<int, Op>>& operations()
{
    // Static, so every call returns the same map: the test compares an iterator from one call with
    // end() from another. The 16-bit results pass through uint16_t, so -1 comes back as 0x0000ffff
    // and the table has to hold them zero-extended.
    static const std::map<std::string, std::pair<int, Op>> ops = {
        { "recpe_f32", { 1, [](uint32_t a, uint32_t) { return f2u(render::neon::recipEstimate(u2f(a))); } } },
        { "rsqrte_f32", { 1, [](uint32_t a, uint32_t) { return f2u(render::neon::rsqrtEstimate(u2f(a))); } } },
        { "recpe_u32", { 1, [](uint32_t a, uint32_t) { return render::neon::recipEstimateU32(a); } } },
        { "rsqrte_u32", { 1, [](uint32_t a, uint32_t) { return render::neon::rsqrtEstimateU32(a); } } },
        { "cvt_s32_f32", { 1, [](uint32_t a, uint32_t) { return uint32_t(render::neon::cvtF32ToS32(u2f(a))); } } },
        { "cvt_u32_f32", { 1, [](uint32_t a, uint32_t) { return render::neon::cvtF32ToU32(u2f(a)); } } },
        { "cvt_f32_s32", { 1, [](uint32_t a, uint32_t) { return f2u(render::neon::cvtS32ToF32(int32_t(a))); } } },
        { "cvt_f32_u32", { 1, [](uint32_t a, uint32_t) { return f2u(render::neon::cvtU32ToF32(a)); } } },
        { "qdmulh_s32", { 2, [](uint32_t a, uint32_t b) { return uint32_t(render::neon::qdmulh32(int32_t(a), int32_t(b))); } } },
        { "qrdmulh_s32", { 2, [](uint32_t a, uint32_t b) { return uint32_t(render::neon::qrdmulh32(int32_t(a), int32_t(b))); } } },
        { "qdmulh_s16", { 2, [](uint32_t a, uint32_t b) { return uint32_t(uint16_t(render::neon::qdmulh16(int16_t(a), int16_t(b)))); } } },
        { "qrdmulh_s16", { 2, [](uint32_t a, uint32_t b) { return uint32_t(uint16_t(render::neon::qrdmulh16(int16_t(a), int16_t(b)))); } } },
        { "mul_f32", { 2, [](uint32_t a, uint32_t b) { return f2u(render::neon::mul(u2f(a), u2f(b))); } } },
        { "add_f32", { 2, [](uint32_t a, uint32_t b) { return f2u(render::neon::add(u2f(a), u2f(b))); } } },
        { "sub_f32", { 2, [](uint32_t a, uint32_t b) { return f2u(render::neon::sub(u2f(a), u2f(b))); } } },
    };
    return ops;
}

TEST(NeonOracleTest, EveryRecordedResultIsReproducedBitForBit)
{
    std::ifstream in(QX_RASTER_KERNEL_DATA "/neon-oracle.txt");
    ASSERT_TRUE(in) << "missing oracle table";
    std::map<std::string, int> checked;
    std::string line;
    int mismatches = 0;
    // A line is a name, its operands and the expected word, all in hex without regard to type, as
    // in "qdmulh_s32 80000000 80000000 7fffffff".
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        auto it = operations().find(name);
        // A line of blanks alone also stops here, since its name reads as empty.
        ASSERT_NE(it, operations().end()) << "unknown operation in: " << line;
        uint32_t operands[2] = {};
        for (int i = 0; i < it->second.first; ++i)
            fields >> std::hex >> operands[i];
        uint32_t expected = 0;
        fields >> std::hex >> expected;
        // One check covers all the reads, because a failed extraction leaves the stream failed.
        // Reaching the end of the line on the last field sets only eofbit, which fail() ignores.
        ASSERT_FALSE(fields.fail()) << line;
        uint32_t got = it->second.second(operands[0], operands[1]);
        // Only the first 20 differences are printed, but the counter goes on, so the check after
        // the loop shows the full total.
        if (got != expected && ++mismatches <= 20)
            ADD_FAILURE() << line << " -> got " << std::hex << got;
        // Counts lines, not distinct inputs. An operation absent from the table reads as 0 below
        // and misses the minimum of 60.
        ++checked[name];
    }
    EXPECT_EQ(mismatches, 0);
    // Every operation is present with a table of inputs.
    for (const auto& [name, op] : operations())
        EXPECT_GE(checked[name], 60) << name;
}

TEST(NeonOpsTest, EstimatesOfKnownValues)
{
    // For example 0x3eff8000 has biased exponent 125 and fraction 255/256: (1 + 255/256) / 4 =
    // 511/1024.
    struct Case {
        float in;
        uint32_t recip, rsqrt;
    };
    // 1.0: 511/512 both; 2.0: 511/1024 and 361/512; 0.0: +inf both.
    const Case cases[] = {
        { 1.0f, 0x3f7f8000u, 0x3f7f8000u },
        { 2.0f, 0x3eff8000u, 0x3f348000u },
        { 0.0f, 0x7f800000u, 0x7f800000u },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f2u(render::neon::recipEstimate(c.in)), c.recip) << c.in;
        EXPECT_EQ(f2u(render::neon::rsqrtEstimate(c.in)), c.rsqrt) << c.in;
    }
    EXPECT_EQ(f2u(render::neon::recipEstimate(u2f(1))), 0x7f800000u);   // a denormal counts as zero
    // Read as a fraction the input is just under one half, so its reciprocal passes the top of the
    // result range and saturates.
    EXPECT_EQ(render::neon::recipEstimateU32(0x7fffffffu), 0xffffffffu);
    // Doubling the product gives 2^31, whose high half is 32768, one more than int16_t holds. The
    // 32-bit case below saturates likewise.
    EXPECT_EQ(render::neon::qrdmulh16(INT16_MIN, INT16_MIN), INT16_MAX);
    EXPECT_EQ(render::neon::qdmulh32(INT32_MIN, INT32_MIN), INT32_MAX);
}

// The estimates read only the exponent and the top nine fraction bits, so
// every exponent with every such pattern (and random low bits), both signs,
// covers every value the shortcut table can give; zeros, subnormals,
// infinities and NaNs take the two estimates themselves.
TEST(NeonOpsTest, TheRootEstimateIsTheTwoEstimatesOneAfterTheOther)
{
    std::mt19937 random(9393);
    int32_t checked = 0;
    for (uint32_t sign : { 0u, 0x80000000u })
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t top = 0; top < 512; ++top) {
                uint32_t low = random() & 0x3fff;
                // The lowest, a random and the highest fraction sharing these nine top bits; for
                // top = 1 the ends are 0x4000 and 0x7fff.
                for (uint32_t fraction : { top << 14, top << 14 | low, top << 14 | 0x3fff }) {
                    float x = u2f(sign | exponent << 23 | fraction);
                    ASSERT_EQ(f2u(render::neon::recipRsqrtEstimate(x)), f2u(render::neon::recipEstimate(render::neon::rsqrtEstimate(x))))
                        << std::hex << f2u(x);
                    ++checked;
                }
            }
    // Guards the loop bounds: 786432 values must have been compared.
    EXPECT_EQ(checked, 2 * 256 * 512 * 3);
}

// addNormal against add for operands that are not subnormal: sums near the
// smallest normal (from either side, rounding onto it), exact zeros of
// either sign, overflows, infinities against each other and NaNs.
TEST(NeonOpsTest, TheNormalSumIsTheFlushedSum)
{
    // The smallest positive normal, 2^-126, not the most negative float.
    const float tiny = std::numeric_limits<float>::min();
    const float inf = std::numeric_limits<float>::infinity();
    auto same = [](float a, float b) {
        EXPECT_EQ(f2u(render::neon::addNormal(a, b)), f2u(render::neon::add(a, b))) << std::hex << f2u(a) << " + " << f2u(b);
    };
    // Pairs such as 1.5 * tiny and -tiny have a subnormal exact sum although both operands are
    // normal.
    const float edges[] = { 0.0f, -0.0f, tiny, -tiny, std::nextafter(tiny, 1.0f), -std::nextafter(tiny, 1.0f), 2 * tiny,
        -2 * tiny, 1.5f * tiny, -1.5f * tiny, 1.0f, -1.0f, std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(), inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3.0e-38f, -3.0e-38f };
    for (float a : edges)
        for (float b : edges)
            same(a, b);
    std::mt19937 random(939393);
    // Both bounds are inclusive biased exponents and must stay within 1 to 254: 0 would give zeros
    // or subnormals, 255 infinities or NaNs.
    auto near = [&](uint32_t exponentLow, uint32_t exponentHigh) {
        uint32_t e = exponentLow + random() % (exponentHigh - exponentLow + 1);
        return u2f((random() & 0x80000000u) | e << 23 | (random() & 0x7fffffu));
    };
    for (int i = 0; i < 200000; ++i) {
        same(near(1, 4), near(1, 4));       // sums around and below the smallest normal
        // Two operands of exponent 254 with the same sign always overflow.
        same(near(1, 254), near(1, 254));   // anywhere, overflow included
    }
}

} // namespace
