// Hand-made programs over spans of 1-4 lanes against plain C++ evaluations
// of the same formulas; the fixed-operand edge cases of the operation
// table; conditional regions; the row and span rules.

#include "render/bitmaps/shader/ShaderProgramCheck.h"
#include "tests/render/bitmaps/shader/ShaderPrograms.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <functional>

namespace coreplayer {
namespace {

using namespace shadertest;
using Fn = std::function<uint32_t(float b, float a)>;

uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }
float floatOf(uint32_t v) { return std::bit_cast<float>(v); }
uint32_t fbits(float v) { return bitsOf(v); }

// Comparing bits keeps +0 and -0 apart and also works for integer results stored in a float. NaNs
// are the exception: their sign and payload may differ, so any two count as equal.
bool sameResult(uint32_t got, uint32_t want)
{
    return got == want || (std::isnan(floatOf(got)) && std::isnan(floatOf(want)));
}

// Lane operands: A = x * ma + ca, B = x * mb + cb with x the pixel centre;
// integer cases take ftoi of both first.
struct Case {
    const char* name;
    render::ShaderOp op;
    // When set, both operands pass through ftoi in the program, and the test rounds its own copies
    // the same way before calling `expect`.
    bool integer;
    // A slope of 0 makes an operand the same in all lanes, as B is for "feq", where A alone
    // varies.
    float ma, ca, mb, cb;
    // B comes first because the binary operations compute B op A: Sub is b - a and Flt is b < a.
    // In the program's records the order is the reverse, A before B.
    Fn expect;
};

// Builds one program per case that computes A in r5 and B in r6, applies the operation to them
// with r7 as C, and stores the result from r8. Running the operands through the interpreter gives
// each lane its own values, so a lane mix-up shows.
std::vector<render::ShaderInstruction> laneProgram(const Case& c)
{
    ProgramBuilder p(12, 4);
    p.coord(render::ShaderOp::CoordX, 0)
        .number(1, c.ma).number(2, c.ca).number(3, c.mb).number(4, c.cb)
        .op(render::ShaderOp::Mul, 5, 1, 0).op(render::ShaderOp::Add, 5, 2, 5)   // A
        .op(render::ShaderOp::Mul, 6, 3, 0).op(render::ShaderOp::Add, 6, 4, 6);  // B
    if (c.integer)
        p.op(render::ShaderOp::Ftoi, 5, 5).op(render::ShaderOp::Ftoi, 6, 6);
    // r8 is loaded with 7.0 before the operation because Clearz keeps its destination where A is
    // not zero. Mask 8 selects red only, which leaves the other three channels to be checked for
    // 0.
    p.number(7, 7.0f).op(render::ShaderOp::Mov, 8, 7).op(c.op, 8, 5, 6, 7).write(8, 8).advance();
    return p.build();
}

// The slopes keep the operands inside each function's domain for x from 0.5 to 6.5: asin, for
// instance, sees -0.5 to 0.7. Functions such as sin and pow are evaluated in double and then
// narrowed, and the results must match bit for bit. For "idiv", the first three lanes have A = -2,
// 0, 2 and B = 36, 26, 18, since 35.5, 26.5 and 17.5 round to even, so the results are -18, 0 and
// 9.
const Case kCases[] = {
    { "mov", render::ShaderOp::Mov, false, 1, -2, 0, 0, [](float, float a) { return fbits(a); } },
    { "add", render::ShaderOp::Add, false, 0.5f, 1, -1.25f, 3, [](float b, float a) { return fbits(b + a); } },
    { "sub", render::ShaderOp::Sub, false, 0.5f, 1, -1.25f, 3, [](float b, float a) { return fbits(b - a); } },
    { "mul", render::ShaderOp::Mul, false, 0.3f, -1, 1.7f, 0.1f, [](float b, float a) { return fbits(b * a); } },
    { "div", render::ShaderOp::Div, false, 1, -2.5f, 3, 1, [](float b, float a) { return fbits(b / a); } },
    { "min", render::ShaderOp::Min, false, 1, -3, -1, 4, [](float b, float a) { return fbits(b < a ? b : a); } },
    { "max", render::ShaderOp::Max, false, 1, -3, -1, 4, [](float b, float a) { return fbits(b > a ? b : a); } },
    { "mod", render::ShaderOp::Mod, false, 0, 1.5f, 2.25f, -5, [](float b, float a) { return fbits(b - a * std::floor(b / a)); } },
    { "pow", render::ShaderOp::Pow, false, 0.25f, 0.3f, 1, 0.5f,
      [](float b, float a) { return fbits(float(std::pow(double(b), double(a)))); } },
    { "step", render::ShaderOp::Step, false, 1, -2, -1, 3, [](float b, float a) { return fbits(b < a ? 0.0f : 1.0f); } },
    { "atan2", render::ShaderOp::Atan2, false, 1, -2, -1, 1.5f,
      [](float b, float a) { return fbits(float(std::atan2(double(b), double(a)))); } },
    { "abs", render::ShaderOp::Abs, false, -1, 1.5f, 0, 0, [](float, float a) { return fbits(std::fabs(a)); } },
    { "rcp", render::ShaderOp::Rcp, false, 1, -1.5f, 0, 0, [](float, float a) { return fbits(1.0f / a); } },
    { "sin", render::ShaderOp::Sin, false, 0.7f, -1, 0, 0, [](float, float a) { return fbits(float(std::sin(double(a)))); } },
    { "cos", render::ShaderOp::Cos, false, 0.7f, -1, 0, 0, [](float, float a) { return fbits(float(std::cos(double(a)))); } },
    { "tan", render::ShaderOp::Tan, false, 0.3f, -1, 0, 0, [](float, float a) { return fbits(float(std::tan(double(a)))); } },
    { "asin", render::ShaderOp::Asin, false, 0.2f, -0.6f, 0, 0, [](float, float a) { return fbits(float(std::asin(double(a)))); } },
    { "acos", render::ShaderOp::Acos, false, 0.2f, -0.6f, 0, 0, [](float, float a) { return fbits(float(std::acos(double(a)))); } },
    { "atan", render::ShaderOp::Atan, false, 1.5f, -3, 0, 0, [](float, float a) { return fbits(float(std::atan(double(a)))); } },
    { "sign", render::ShaderOp::Sign, false, 1, -1.5f, 0, 0, [](float, float a) { return fbits(a < 0 ? -1.0f : a > 0 ? 1.0f : 0.0f); } },
    { "sqrt", render::ShaderOp::Sqrt, false, 1.3f, 0.1f, 0, 0, [](float, float a) { return fbits(std::sqrt(a)); } },
    { "rsqrt", render::ShaderOp::Rsqrt, false, 1.3f, 0.1f, 0, 0, [](float, float a) { return fbits(1.0f / std::sqrt(a)); } },
    { "exp", render::ShaderOp::Exp, false, 0.9f, -2, 0, 0, [](float, float a) { return fbits(float(std::exp(double(a)))); } },
    { "exp2", render::ShaderOp::Exp2, false, 0.9f, -2.1f, 0, 0, [](float, float a) { return fbits(float(std::pow(2.0, double(a)))); } },
    { "log", render::ShaderOp::Log, false, 1.1f, 0.2f, 0, 0, [](float, float a) { return fbits(float(std::log(double(a)))); } },
    { "log2", render::ShaderOp::Log2, false, 1.1f, 0.2f, 0, 0,
      [](float, float a) { return fbits(float(std::log(double(a))) / 0.6931472f); } },
    { "floor", render::ShaderOp::Floor, false, -0.7f, 1, 0, 0, [](float, float a) { return fbits(std::floor(a)); } },
    { "ceil", render::ShaderOp::Ceil, false, -0.7f, 1, 0, 0, [](float, float a) { return fbits(std::ceil(a)); } },
    { "fract", render::ShaderOp::Fract, false, -0.7f, 1, 0, 0, [](float, float a) { return fbits(a - std::floor(a)); } },
    { "feq", render::ShaderOp::Feq, false, 1, 0, 0, 2.5f, [](float b, float a) { return uint32_t(b == a); } },
    { "fne", render::ShaderOp::Fne, false, 1, 0, 0, 2.5f, [](float b, float a) { return uint32_t(b != a); } },
    { "flt", render::ShaderOp::Flt, false, 1, 0, 0, 2.5f, [](float b, float a) { return uint32_t(b < a); } },
    { "fle", render::ShaderOp::Fle, false, 1, 0, 0, 2.5f, [](float b, float a) { return uint32_t(b <= a); } },
    { "ftoi", render::ShaderOp::Ftoi, false, 1, -1, 0, 0, [](float, float a) { return uint32_t(int32_t(std::nearbyint(a))); } },
    { "iadd", render::ShaderOp::Iadd, true, 3, -7, -5, 2, [](float b, float a) { return uint32_t(int32_t(b)) + uint32_t(int32_t(a)); } },
    { "isub", render::ShaderOp::Isub, true, 3, -7, -5, 2, [](float b, float a) { return uint32_t(int32_t(b) - int32_t(a)); } },
    { "imul", render::ShaderOp::Imul, true, 3, -7, -5, 2, [](float b, float a) { return uint32_t(int32_t(b)) * uint32_t(int32_t(a)); } },
    // A is 0 in the second lane: division by zero gives 0.
    { "idiv", render::ShaderOp::Idiv, true, 2, -3, -9, 40,
      [](float b, float a) { return int32_t(a) == 0 ? 0u : uint32_t(int32_t(b) / int32_t(a)); } },
    { "inot", render::ShaderOp::Inot, true, 3, -7, 0, 0, [](float, float a) { return ~uint32_t(int32_t(a)); } },
    { "ior", render::ShaderOp::Ior, true, 3, 1, 5, 2, [](float b, float a) { return uint32_t(int32_t(b) | int32_t(a)); } },
    { "iand", render::ShaderOp::Iand, true, 3, 1, 5, 2, [](float b, float a) { return uint32_t(int32_t(b) & int32_t(a)); } },
    { "ixor", render::ShaderOp::Ixor, true, 3, 1, 5, 2, [](float b, float a) { return uint32_t(int32_t(b) ^ int32_t(a)); } },
    { "ieq", render::ShaderOp::Ieq, true, 1, 0, 0, 2, [](float b, float a) { return uint32_t(int32_t(b) == int32_t(a)); } },
    { "ine", render::ShaderOp::Ine, true, 1, 0, 0, 2, [](float b, float a) { return uint32_t(int32_t(b) != int32_t(a)); } },
    { "ilt", render::ShaderOp::Ilt, true, 1, -3, 0, 0, [](float b, float a) { return uint32_t(int32_t(b) < int32_t(a)); } },
    { "ile", render::ShaderOp::Ile, true, 1, -3, 0, 0, [](float b, float a) { return uint32_t(int32_t(b) <= int32_t(a)); } },
    { "itof", render::ShaderOp::Itof, true, -3, 5, 0, 0, [](float, float a) { return fbits(float(int32_t(a))); } },
    // A is zero in the first lane only: D (7.0) keeps its value elsewhere.
    { "clearz", render::ShaderOp::Clearz, true, 1, -1, 0, 0,
      [](float, float a) { return int32_t(a) == 0 ? 0u : fbits(7.0f); } },
    // A is the integer 1 in the second lane only: B there, C (7.0) elsewhere.
    { "select", render::ShaderOp::Select, true, 1, -0.5f, 1, 10,
      [](float b, float a) { return int32_t(a) == 1 ? uint32_t(int32_t(b)) : fbits(7.0f); } },
};

TEST(PixelShaderInterpreter, EveryOperationMatchesItsFormulaOverSpansOfOneToFourLanes)
{
    for (const Case& c : kCases) {
        // Width 7 does not fit in four lanes, so a row takes more than one pass and x has to
        // continue correctly from one to the next.
        for (int32_t width : { 1, 2, 3, 4, 7 }) {
            // The second row shows that x returns to its start: the expected value below depends
            // on the column alone.
            const int32_t rows = 2;
            std::vector<float> out(width * rows * 4, -99.0f);
            Instance in(laneProgram(c), floatImage(out.data(), width, rows, 4));
            // A refused program runs nothing and would leave only the -99 fill, so the test stops
            // here and prints the reason instead.
            ASSERT_TRUE(in->hasProgram()) << in->refusal();
            runRows(*in.in, width, rows);
            for (int32_t row = 0; row < rows; ++row) {
                for (int32_t col = 0; col < width; ++col) {
                    // The coordinate record yields pixel centres, so column 0 is 0.5.
                    float x = float(col) + 0.5f;
                    float a = x * c.ma + c.ca, b = x * c.mb + c.cb;
                    if (c.integer) {
                        // nearbyint rounds ties to even in the default rounding mode, as Ftoi
                        // does. The value stays a float because `expect` takes floats; the
                        // integers here are small enough to be exact.
                        a = float(int32_t(std::nearbyint(a)));
                        b = float(int32_t(std::nearbyint(b)));
                    }
                    const float* px = &out[(row * width + col) * 4];
                    uint32_t got = bitsOf(px[0]);
                    EXPECT_TRUE(sameResult(got, c.expect(b, a)))
                        << c.name << " width " << width << " col " << col << ": got " << std::hex << got
                        << " want " << c.expect(b, a);
                    // The bits are ORed so that even a -0 in an unselected channel fails; those
                    // channels must be written as plain zero.
                    EXPECT_EQ(bitsOf(px[1]) | bitsOf(px[2]) | bitsOf(px[3]), 0u) << c.name;
                }
            }
        }
    }
}

// Fixed operands (bit patterns) for the table's corner cases.
struct Fixed {
    // The name labels a failure. Where behaviour is surprising it states the rule, as in "min NaN
    // gives A".
    const char* name;
    render::ShaderOp op;
    // Raw patterns let one table hold integers, floats and NaNs. `want` is compared through
    // sameResult, so a NaN result may have any payload.
    uint32_t a, b, c, want;
};

constexpr uint32_t kNaN = 0x7fc00000u;
// Equal to 0 as a float but not as an integer, which tells the two kinds of zero test apart.
constexpr uint32_t kNegZero = 0x80000000u;

// Min is b < a ? b : a, so a NaN on either side makes the comparison false and A is the result;
// Max follows the same pattern. Select tests for the integer 1, and float 1.0 is 0x3F800000, so it
// takes C. INT_MIN / -1 does not fit in 32 bits and must wrap to 0x80000000 instead of trapping.
// In "pow integral exponent", A is the exponent: 2 to the power 3 is 8.
const Fixed kFixed[] = {
    { "step equal", render::ShaderOp::Step, fbits(2), fbits(2), 0, fbits(1) },
    { "step NaN", render::ShaderOp::Step, kNaN, fbits(2), 0, fbits(1) },
    { "min NaN gives A", render::ShaderOp::Min, fbits(3), kNaN, 0, fbits(3) },
    { "max NaN gives A", render::ShaderOp::Max, kNaN, fbits(3), 0, kNaN },
    { "sign of -0", render::ShaderOp::Sign, kNegZero, 0, 0, 0 },
    { "sign of NaN", render::ShaderOp::Sign, kNaN, 0, 0, 0 },
    { "ftoi 2.5", render::ShaderOp::Ftoi, fbits(2.5f), 0, 0, 2 },
    { "ftoi 3.5", render::ShaderOp::Ftoi, fbits(3.5f), 0, 0, 4 },
    { "ftoi -2.5", render::ShaderOp::Ftoi, fbits(-2.5f), 0, 0, uint32_t(-2) },
    { "ftoi NaN", render::ShaderOp::Ftoi, kNaN, 0, 0, 0 },
    { "ftoi huge saturates", render::ShaderOp::Ftoi, fbits(1e20f), 0, 0, uint32_t(INT32_MAX) },
    { "fne NaN", render::ShaderOp::Fne, kNaN, fbits(1), 0, 1 },
    { "feq NaN", render::ShaderOp::Feq, kNaN, kNaN, 0, 0 },
    { "flt NaN", render::ShaderOp::Flt, fbits(1), kNaN, 0, 0 },
    { "fle NaN", render::ShaderOp::Fle, kNaN, fbits(1), 0, 0 },
    { "clearz keeps D where A is -0", render::ShaderOp::Clearz, kNegZero, 0, 0, fbits(5) },
    { "clearz clears D where A is 0", render::ShaderOp::Clearz, 0, 0, 0, 0 },
    { "select takes C for float 1.0", render::ShaderOp::Select, fbits(1), 11, 22, 22 },
    { "select takes B for integer 1", render::ShaderOp::Select, 1, 11, 22, 11 },
    { "idiv by zero", render::ShaderOp::Idiv, 0, 77, 0, 0 },
    { "idiv INT_MIN by -1 wraps", render::ShaderOp::Idiv, uint32_t(-1), 0x80000000u, 0, 0x80000000u },
    { "idiv truncates", render::ShaderOp::Idiv, 2, uint32_t(-7), 0, uint32_t(-3) },
    { "ilt is signed", render::ShaderOp::Ilt, 1, uint32_t(-1), 0, 1 },
    { "iadd wraps", render::ShaderOp::Iadd, 1, 0xffffffffu, 0, 0 },
    { "abs of -0", render::ShaderOp::Abs, kNegZero, 0, 0, 0 },
    { "pow of -8 to 1/3 is NaN", render::ShaderOp::Pow, fbits(1.0f / 3), fbits(-8), 0, kNaN },
    { "pow integral exponent", render::ShaderOp::Pow, fbits(3), fbits(2), 0, fbits(8) },
};

TEST(PixelShaderInterpreter, OperationCornerCases)
{
    for (const Fixed& f : kFixed) {
        ProgramBuilder p(8, 4);
        // `bits` loads a pattern unchanged, which `number` could not express for integers. r3
        // holds 5 beforehand as the old destination value, the D that Clearz keeps for -0.
        p.bits(0, f.a).bits(1, f.b).bits(2, f.c).bits(3, fbits(5)).op(f.op, 3, 0, 1, 2).write(3, 8).advance();
        float out[4 * 4] = {};
        Instance in(p.build(), floatImage(out, 4, 1, 4));
        runRows(*in.in, 4, 1);
        // All lanes get the same operands, so a corner case handled only in the first lane is
        // caught.
        for (int l = 0; l < 4; ++l)
            EXPECT_TRUE(sameResult(bitsOf(out[4 * l]), f.want))
                << f.name << " lane " << l << ": got " << std::hex << bitsOf(out[4 * l]);
    }
}

TEST(PixelShaderInterpreter, ConstantCellsHoldTheTranslatorsConstants)
{
    // constantCell gives the register index of a constant that the program never loads itself.
    // Plain moves copy the cells, so the exact comparisons below see the stored values.
    ProgramBuilder p(4, 4);
    // 1/255, 256, 255, 1 into the four channels of one pixel.
    p.op(render::ShaderOp::Mov, 0, p.constantCell(0)).op(render::ShaderOp::Mov, 1, p.constantCell(1))
        .op(render::ShaderOp::Mov, 2, p.constantCell(2)).op(render::ShaderOp::Mov, 3, p.constantCell(7)).write(0).advance();
    float out[4] = {};
    Instance in(p.build(), floatImage(out, 1, 1, 4));
    runRows(*in.in, 1, 1);
    EXPECT_EQ(out[0], 0.003921569f);
    EXPECT_EQ(out[1], 256.0f);
    EXPECT_EQ(out[2], 255.0f);
    // Cell 7 holds 2 to the 23rd. The float output passes it through without clamping.
    EXPECT_EQ(out[3], 8388608.0f);
}

// if (x < 2) { r = x * 10; if (x < 1) { r += 100; if (x > 0) r += 1000 } } else { r = -x }
// then, outside, r + 0.25 on every lane.
std::vector<render::ShaderInstruction> nestedProgram(uint32_t capacity)
{
    // The three conditions are computed before the first branch, while all lanes still run, and
    // hold integer 1 or 0. For x = 0.5, r12 goes 5, 105, 1105 and ends as 1105.25. For x = 1.5 it
    // is 15 and ends as 15.25. For x = 2.5 the else side gives 0 - 2.5, which ends as -2.25. The
    // regions nest three deep, so `capacity` has to be at least 3 for a lane with x below 1.
    ProgramBuilder p(16, 4);
    p.coord(render::ShaderOp::CoordX, 0).number(1, 2).number(2, 1).number(3, 0).number(4, 10).number(5, 100)
        .number(6, 1000).number(7, 0.25f).number(8, 0)
        .op(render::ShaderOp::Flt, 9, 1, 0)    // x < 2
        .op(render::ShaderOp::Flt, 10, 2, 0)   // x < 1
        .op(render::ShaderOp::Flt, 11, 0, 3)   // 0 < x
        .branch(9, capacity)
        .op(render::ShaderOp::Mul, 12, 4, 0)
        .branch(10, capacity)
        .op(render::ShaderOp::Add, 12, 5, 12)
        .branch(11, capacity)
        .op(render::ShaderOp::Add, 12, 6, 12)
        .endBranch()
        .endBranch()
        .otherwise()
        .op(render::ShaderOp::Sub, 12, 0, 8)
        .endBranch()
        .op(render::ShaderOp::Add, 12, 7, 12)
        .write(12, 8)
        .advance();
    return p.build();
}

TEST(PixelShaderInterpreter, ConditionalRegionsRunPerLaneUpToTheStackLimit)
{
    // Widths 3 and up mix lanes from both sides of the outer condition in one pass; widths 1 and 2
    // never enter the else side.
    for (int32_t width : { 1, 2, 3, 4, 7 }) {
        std::vector<float> out(width * 4 * 2, -1.0f);
        // Capacity 3 is exactly the nesting depth, so this also checks that the limit itself is
        // still usable.
        Instance in(nestedProgram(3), floatImage(out.data(), width, 2, 4));
        runRows(*in.in, width, 2);
        for (int32_t i = 0; i < width * 2; ++i) {
            float x = float(i % width) + 0.5f;
            float r = x < 2 ? x * 10 : 0 - x;
            if (x < 1)
                r = 100 + r;
            // The middle test is repeated because the third region lies inside the second. The
            // additions mirror the program's order, which exact equality relies on.
            if (x < 1 && 0 < x)
                r = 1000 + r;
            EXPECT_EQ(out[4 * i], 0.25f + r) << "width " << width << " pixel " << i;
        }
    }
}

TEST(PixelShaderInterpreter, FullBranchStackAbandonsEveryRow)
{
    std::vector<float> out(4 * 4 * 2, -1.0f);
    // One level short of the nesting. Only pixel 0, at x = 0.5, needs the third level, yet its
    // failure takes the whole row with it, including lanes that never go that deep.
    Instance in(nestedProgram(2), floatImage(out.data(), 4, 2, 4));
    runRows(*in.in, 4, 2);
    // Lane 0 reaches the third `if`: the row ends before its write, and the
    // depth stays full, so the second row stops at its first `if`.
    for (float v : out)
        EXPECT_EQ(v, -1.0f);
}

TEST(PixelShaderInterpreter, ConditionalRegionWithEveryLaneTheSameStillVisitsEachLane)
{
    // r counts region visits per lane; after the region all lanes see r.
    ProgramBuilder p(8, 4);
    // r1 goes from 0 to 1 inside the region and to 2 after it. Were each visit to change all four
    // lanes, r1 would be 5: four visits and the final addition. The condition is the integer 1,
    // loaded with `bits`.
    p.bits(0, 1).number(1, 0).number(2, 1).branch(0, 4).op(render::ShaderOp::Add, 1, 2, 1).endBranch()
        .op(render::ShaderOp::Add, 1, 2, 1).write(1, 8).advance();
    float out[4 * 4] = {};
    Instance in(p.build(), floatImage(out, 4, 1, 4));
    runRows(*in.in, 4, 1);
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(out[4 * l], 2.0f) << l;
}

TEST(PixelShaderInterpreter, RowCounterAndCancelByte)
{
    ProgramBuilder p(4, 4);
    p.number(0, 3).write(0, 8).advance();
    std::vector<float> out(8 * 3 * 4, -1.0f);
    Instance in(p.build(), floatImage(out.data(), 8, 3, 4));
    std::atomic<int32_t> rows { 0 };
    // The byte starts as nonzero, meaning cancelled, so the first run must end before its first
    // row: nothing is written or counted.
    std::atomic<uint8_t> cancel { 1 };
    // Both atomics are handed over by address and are read or changed during later runs, so they
    // must stay alive for each run that follows.
    in->setRowCounter(&rows);
    in->setCancel(&cancel);
    runRows(*in.in, 8, 3);
    EXPECT_EQ(rows.load(), 0);
    EXPECT_EQ(out[0], -1.0f);
    cancel = 0;
    runRows(*in.in, 8, 3);
    // Rows are counted, not passes: each 8-pixel row needs more than one pass of at most four
    // lanes, yet three rows add 3. The instance is usable again once the byte is 0.
    EXPECT_EQ(rows.load(), 3);
    for (int32_t i = 0; i < 8 * 3; ++i)
        EXPECT_EQ(out[4 * i], 3.0f) << i;
}

TEST(PixelShaderInterpreter, SpansOfAWidthAndLaneCount)
{
    ProgramBuilder p(4, 4);
    // Mask 12 selects red and green, so the pixel carries x in its first channel and y in its
    // second.
    p.coord(render::ShaderOp::CoordX, 0).coord(render::ShaderOp::CoordY, 1).write(0, 12).advance();
    std::vector<float> out(8 * 2 * 4, -1.0f);
    Instance in(p.build(), floatImage(out.data(), 8, 2, 4));
    // The slot object is held by value but refers to the instance's state: what is set through s0
    // governs the runs of `in` below.
    render::ShaderImageSlot s0 = in->slot(0);
    s0.dxPerPixel() = 1;
    s0.dyPerRow() = 1;
    // With a step of 1 the lanes land on 0.5, 1.5, 2.5 and 3.5. runSpan is called directly here,
    // so the test has to set the steps and starting positions itself.
    s0.placeLanes(0.5f, 0.5f);
    in->runSpan(8, 2, 4);   // two passes per row
    // Pixel 13 is column 5 of row 1, so it must hold 5.5 and 1.5: x starts again with each row and
    // y moves on by one.
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[4 * i], float(i % 8) + 0.5f);
        EXPECT_EQ(out[4 * i + 1], float(i / 8) + 0.5f);
    }
    // A width that is not a multiple of the lanes, or lanes outside 1-4, runs nothing.
    std::fill(out.begin(), out.end(), -1.0f);
    in->runSpan(6, 1, 4);
    in->runSpan(4, 1, 5);
    in->runSpan(4, 1, 0);
    EXPECT_EQ(out[0], -1.0f);
    // Width 0: no pass, but the output cursor still moves a row.
    s0.placeLanes(0.5f, 0.5f);
    in->runSpan(0, 1, 4);
    EXPECT_EQ(out[0], -1.0f);
}

TEST(PixelShaderInterpreter, RefusedProgramsRunNothing)
{
    // This valid program is the base for the edited copies. Record 0 is the header: its `dst` is
    // the record count and its `src2` the register count.
    ProgramBuilder good(4, 4);
    good.number(0, 1).write(0).advance();
    std::vector<render::ShaderInstruction> zeroCount = good.build();
    zeroCount[0].dst = 0;
    std::vector<render::ShaderInstruction> noHeader = good.build();
    noHeader[0].op = 0;
    ProgramBuilder noAdvance(4, 4);
    noAdvance.number(0, 1).write(0);
    ProgramBuilder outside(4, 4);
    // total(4) is one past the last valid index, the first value that has to be refused.
    outside.op(render::ShaderOp::Add, 0, render::ShaderRegisterMap::total(4), 0).advance();
    ProgramBuilder writeEnd(4, 4);
    // `write` reads four registers in a row, so a start at total - 3 makes the fourth one fall
    // just outside even though the first is valid.
    writeEnd.write(render::ShaderRegisterMap::total(4) - 3).advance();
    ProgramBuilder twoAdvances(4, 4);
    twoAdvances.advance().advance();
    ProgramBuilder open(4, 4);
    // The advance record is present so that the open region is the only thing wrong. The other
    // programs likewise break one rule each, because only a single reason is reported.
    open.advance().branch(0, 4);
    ProgramBuilder advanceInRegion(4, 4);
    advanceInRegion.branch(0, 4).advance().endBranch();
    ProgramBuilder strayEndif(4, 4);
    strayEndif.endBranch().advance();
    ProgramBuilder deepStack(4, 4);
    deepStack.branch(0, render::kMaxShaderBranchDepth + 1).endBranch().advance();
    ProgramBuilder farImage(4, 4);
    // Images are numbered 0 to 15, so 16 is the first one out of range.
    farImage.coord(render::ShaderOp::CoordX, 0, 16).advance();
    ProgramBuilder readsOutput(8, 4);
    // Image 0 is what the program writes to; reading it is refused when the program is checked,
    // not when it runs.
    readsOutput.sample(4, 0, 0, 0).advance();
    std::vector<render::ShaderInstruction> tooMany = good.build();
    // 99 is far more than the records present; trusting it would read beyond the end of the
    // program.
    tooMany[0].dst = 99;
    std::vector<render::ShaderInstruction> registers = good.build();
    registers[0].src2 = render::kMaxShaderRegisters + 1;
    // The texts are compared in full, so rewording a refusal in the checker means changing this
    // table as well.
    const struct {
        std::vector<render::ShaderInstruction> program;
        const char* why;
    } refused[] = {
        { zeroCount, "the header's record count is 0" },
        { noHeader, "the program does not start with a header record" },
        { tooMany, "the header's record count exceeds the program" },
        { registers, "the program has too many registers" },
        { noAdvance.build(), "the program has no advance record" },
        { twoAdvances.build(), "the program has more than one advance record" },
        { outside.build(), "a record names a register outside the register space" },
        { writeEnd.build(), "a record names a register outside the register space" },
        { open.build(), "a conditional region is not closed" },
        { advanceInRegion.build(), "an advance record inside a conditional region" },
        { strayEndif.build(), "an endif record outside a conditional region" },
        { deepStack.build(), "a conditional region asks for too deep a branch stack" },
        { farImage.build(), "a coordinate record names an image above 15" },
        { readsOutput.build(), "a sample record reads the output image" },
    };
    for (const auto& r : refused) {
        float out[4] = { -1, -1, -1, -1 };
        Instance in(r.program, floatImage(out, 1, 1, 4));
        EXPECT_FALSE(in->hasProgram());
        EXPECT_STREQ(in->refusal(), r.why);
        // Running a refused program is allowed and does nothing, so the output must keep its -1.
        runRows(*in.in, 1, 1);
        EXPECT_EQ(out[0], -1.0f);
    }
    float out[4] = {};
    // The unedited base must pass, otherwise the refusals above could come from the base and not
    // from the edits. An accepted program reports a null reason.
    Instance ok(good.build(), floatImage(out, 1, 1, 4));
    EXPECT_TRUE(ok->hasProgram());
    EXPECT_EQ(ok->refusal(), nullptr);
}

TEST(PixelShaderInterpreter, DecodesLittleEndianRecords)
{
    // Serialises each record by hand as four single bytes followed by four 32-bit words, 4 + 4 * 4
    // = 20 bytes. The shifts put the low byte first whatever the host's byte order; 1.5f,
    // 0x3FC00000, becomes 00 00 C0 3F.
    ProgramBuilder p(4, 3);
    p.number(0, 1.5f).write(0).advance();
    std::vector<render::ShaderInstruction> records = p.build();
    std::vector<uint8_t> bytes;
    for (const render::ShaderInstruction& r : records) {
        bytes.insert(bytes.end(), { r.op, r.filter, r.mask, r.image });
        for (uint32_t w : { r.dst, r.src1, r.src2, r.src3 })
            for (int k = 0; k < 4; ++k)
                bytes.push_back(uint8_t(w >> (8 * k)));
    }
    std::vector<render::ShaderInstruction> decoded;
    std::string error;
    ASSERT_TRUE(render::decodeShaderProgram(bytes.data(), bytes.size(), decoded, error)) << error;
    ASSERT_EQ(decoded.size(), records.size());
    // A `number` record carries its literal as raw bits in src3, and the header carries the
    // output's channel count in src1, here 3.
    EXPECT_EQ(decoded[1].src3, std::bit_cast<uint32_t>(1.5f));
    EXPECT_EQ(decoded[0].src1, 3u);
    // One byte short is refused as a whole; the decoder does not accept the complete records
    // before the cut.
    EXPECT_FALSE(render::decodeShaderProgram(bytes.data(), bytes.size() - 1, decoded, error));
    EXPECT_EQ(error, "the program is not a whole number of 20-byte records");
    // Byte 0 is the header's operation code. The length is valid again here, so the error must
    // come from the header check.
    bytes[0] = 0;
    EXPECT_FALSE(render::decodeShaderProgram(bytes.data(), bytes.size(), decoded, error));
    EXPECT_EQ(error, "the program does not start with a header record");
}

TEST(PixelShaderInterpreter, InstancesForWorkers)
{
    ProgramBuilder p(4, 4);
    p.coord(render::ShaderOp::CoordX, 0).write(0, 8).advance();
    std::vector<render::ShaderInstruction> program = p.build();
    float out[4 * 4] = {};
    // Only the output descriptor is filled in; the remaining ones are zero and count as no image.
    render::ShaderImageDesc desc[render::kShaderImages] = { floatImage(out, 4, 1, 4) };
    render::PixelShaderInterpreter* first =
        render::PixelShaderInterpreter::createInstances(nullptr, program.data(), program.size(), desc, true);
    // Index 0 is the first instance itself and 16 is past the last, which yields null instead of a
    // new instance.
    EXPECT_EQ(first->getInput(0), first);
    EXPECT_EQ(first->getInput(16), nullptr);
    render::ShaderImageSlot s0 = first->slot(0);
    // This state is set on the first instance before the worker is fetched, and the worker must
    // then show the same lane positions, flags and descriptors.
    s0.dxPerPixel() = 1;
    s0.placeLanes(10.5f, 0.5f);
    first->slot(3).flags() = render::kSlotStreamed;
    render::PixelShaderInterpreter* worker = first->getInput(5);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker, first);
    // Lane 2 lies two steps to the right of the start: 10.5 + 2.
    EXPECT_EQ(worker->slot(0).x().f[2], 12.5f);
    EXPECT_EQ(worker->slot(3).flags(), uint32_t(render::kSlotStreamed));
    EXPECT_EQ(worker->descriptor(0).pixels, desc[0].pixels);
    worker->runSpan(4, 1, 4);
    // The worker writes to the same output buffer as the first instance. The fourth pixel comes
    // from lane 3, at 10.5 + 3.
    EXPECT_EQ(out[4 * 3], 13.5f);
    // The set is released through its first instance, so the worker is not destroyed on its own
    // and must not be used afterwards. Null is accepted.
    render::PixelShaderInterpreter::destroyInstances(first);
    render::PixelShaderInterpreter::destroyInstances(nullptr);
}

} // namespace
} // namespace coreplayer
