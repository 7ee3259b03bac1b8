// The scalar equivalents against the vector unit's own results, recorded by
// tools/neonprobe/make-table.sh in data/neon-oracle.txt.

#include "render/raster/kernels/NeonOps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

using namespace coreplayer;

namespace {

uint32_t f2u(float f) { return std::bit_cast<uint32_t>(f); }
float u2f(uint32_t u) { return std::bit_cast<float>(u); }

using Op = std::function<uint32_t(uint32_t, uint32_t)>;

const std::map<std::string, std::pair<int, Op>>& operations()
{
    static const std::map<std::string, std::pair<int, Op>> ops = {
        { "recpe_f32", { 1, [](uint32_t a, uint32_t) { return f2u(neon::recipEstimate(u2f(a))); } } },
        { "rsqrte_f32", { 1, [](uint32_t a, uint32_t) { return f2u(neon::rsqrtEstimate(u2f(a))); } } },
        { "recpe_u32", { 1, [](uint32_t a, uint32_t) { return neon::recipEstimateU32(a); } } },
        { "rsqrte_u32", { 1, [](uint32_t a, uint32_t) { return neon::rsqrtEstimateU32(a); } } },
        { "cvt_s32_f32", { 1, [](uint32_t a, uint32_t) { return uint32_t(neon::cvtF32ToS32(u2f(a))); } } },
        { "cvt_u32_f32", { 1, [](uint32_t a, uint32_t) { return neon::cvtF32ToU32(u2f(a)); } } },
        { "cvt_f32_s32", { 1, [](uint32_t a, uint32_t) { return f2u(neon::cvtS32ToF32(int32_t(a))); } } },
        { "cvt_f32_u32", { 1, [](uint32_t a, uint32_t) { return f2u(neon::cvtU32ToF32(a)); } } },
        { "qdmulh_s32", { 2, [](uint32_t a, uint32_t b) { return uint32_t(neon::qdmulh32(int32_t(a), int32_t(b))); } } },
        { "qrdmulh_s32", { 2, [](uint32_t a, uint32_t b) { return uint32_t(neon::qrdmulh32(int32_t(a), int32_t(b))); } } },
        { "qdmulh_s16", { 2, [](uint32_t a, uint32_t b) { return uint32_t(uint16_t(neon::qdmulh16(int16_t(a), int16_t(b)))); } } },
        { "qrdmulh_s16", { 2, [](uint32_t a, uint32_t b) { return uint32_t(uint16_t(neon::qrdmulh16(int16_t(a), int16_t(b)))); } } },
        { "mul_f32", { 2, [](uint32_t a, uint32_t b) { return f2u(neon::mul(u2f(a), u2f(b))); } } },
        { "add_f32", { 2, [](uint32_t a, uint32_t b) { return f2u(neon::add(u2f(a), u2f(b))); } } },
        { "sub_f32", { 2, [](uint32_t a, uint32_t b) { return f2u(neon::sub(u2f(a), u2f(b))); } } },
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
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        auto it = operations().find(name);
        ASSERT_NE(it, operations().end()) << "unknown operation in: " << line;
        uint32_t operands[2] = {};
        for (int i = 0; i < it->second.first; ++i)
            fields >> std::hex >> operands[i];
        uint32_t expected = 0;
        fields >> std::hex >> expected;
        ASSERT_FALSE(fields.fail()) << line;
        uint32_t got = it->second.second(operands[0], operands[1]);
        if (got != expected && ++mismatches <= 20)
            ADD_FAILURE() << line << " -> got " << std::hex << got;
        ++checked[name];
    }
    EXPECT_EQ(mismatches, 0);
    // Every operation is present with a table of inputs.
    for (const auto& [name, op] : operations())
        EXPECT_GE(checked[name], 60) << name;
}

TEST(NeonOpsTest, EstimatesOfKnownValues)
{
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
        EXPECT_EQ(f2u(neon::recipEstimate(c.in)), c.recip) << c.in;
        EXPECT_EQ(f2u(neon::rsqrtEstimate(c.in)), c.rsqrt) << c.in;
    }
    EXPECT_EQ(f2u(neon::recipEstimate(u2f(1))), 0x7f800000u);   // a denormal counts as zero
    EXPECT_EQ(neon::recipEstimateU32(0x7fffffffu), 0xffffffffu);
    EXPECT_EQ(neon::qrdmulh16(INT16_MIN, INT16_MIN), INT16_MAX);
    EXPECT_EQ(neon::qdmulh32(INT32_MIN, INT32_MIN), INT32_MAX);
}

} // namespace
