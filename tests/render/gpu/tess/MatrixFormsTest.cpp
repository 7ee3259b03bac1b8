// The fixed-point matrix form of the GPU code and the program constant setters'
// shared behaviour.

#include "render/gpu/tess/MatrixForms.h"
#include "render/raster/primitives/FloatMatrix.h"
#include "render/gpu/tess/ShaderBases.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace render {
namespace {

// Sets the type along with the four floats, since the type tells the conversions which form to
// read.
MATRIX floatMatrix(float a, float b, float c, float d, int32_t tx, int32_t ty)
{
    MATRIX m;
    m.type = MATRIX::kFloat;
    m.fl = {a, b, c, d};
    m.tx = tx;
    m.ty = ty;
    return m;
}

TEST(MatrixForms, ConversionsBetweenForms)
{
    // The scale is 65536: 1.5 becomes 98304 and -0.75 becomes -49152. -1.00001 gives about
    // -65536.66, which rounding down would turn into -65537. The translations are whole numbers
    // and are not scaled.
    const FixedMatrix f = FixedMatrix::fromMATRIX(floatMatrix(1.5f, -0.75f, -1.00001f, 2.0f, 3, -4));
    EXPECT_EQ(f.a, 98304);
    EXPECT_EQ(f.b, -49152);
    // Truncated toward zero, not down.
    EXPECT_EQ(f.c, -65536);
    EXPECT_EQ(f.d, 131072);
    EXPECT_EQ(f.tx, 3);
    EXPECT_EQ(f.ty, -4);

    // The type is left at its default, which must select the fixed form: the values are copied
    // unchanged to FixedMatrix and divided by 65536 for FloatMatrix, so -32768 becomes -0.5.
    MATRIX fixedForm;
    fixedForm.fx = {98304, 0, -32768, 65536};
    fixedForm.tx = 100;
    fixedForm.ty = -100;
    const FixedMatrix copied = FixedMatrix::fromMATRIX(fixedForm);
    EXPECT_EQ(copied.a, 98304);
    EXPECT_EQ(copied.c, -32768);
    const FloatMatrix asFloat = FloatMatrix::fromMatrix(fixedForm);
    EXPECT_EQ(asFloat, (FloatMatrix {1.5f, 0, -0.5f, 1, 100, -100}));
    EXPECT_EQ(FloatMatrix::fromMatrix(floatMatrix(0.25f, 0, 0, 8, 1, 2)), (FloatMatrix {0.25f, 0, 0, 8, 1, 2}));
}

// Records every constant set, as "reg: x y z w".
class RecordingConstants final : public ProgramConstantsBase {
public:
    std::vector<std::string> calls;
    // Reads four values whatever the count is, so 'values' must point to at least four floats.
    // Five characters of each number are kept, cut and not rounded: 0.501961 becomes 0.501 and
    // -2.000000 becomes -2.00.
    void setConstants(int32_t reg, const float* values, int32_t count) override
    {
        std::string s = std::to_string(reg) + ":";
        for (int32_t i = 0; i < 4; ++i)
            s += " " + std::to_string(values[i]).substr(0, 5);
        s += " x" + std::to_string(count);
        calls.push_back(s);
    }
    void setMatrix(int32_t, const float*, bool) override { }
    void setSampler(int32_t, int32_t) override { }
    void apply() override { }
};

TEST(ProgramConstants, SettersFillFourFloatConstants)
{
    RecordingConstants k;
    // The bytes from the lowest up are 33, 00, ff and 80, which divided by 255 give 0.2, 0, 1 and
    // about 0.50196.
    const uint32_t color = 0x80ff0033u;
    k.setColor(2, &color);
    k.setFloat2(3, 1.5f, -2);
    const int32_t vector[3] = {7, 8, 9};
    k.setVector3(4, vector);
    const float many[8] = {};
    k.setConstantsN(5, many, 2);
    const std::vector<std::string> want = {
        // Lowest byte first: blue, green, red, alpha.
        "2: 0.200 0.000 1.000 0.501 x1",
        "3: 1.500 -2.00 0.000 0.000 x1",
        "4: 7.000 8.000 9.000 0.000 x1",
        "5: 0.000 0.000 0.000 0.000 x8",
    };
    EXPECT_EQ(k.calls, want);
}

TEST(ProgramConstants, RegisterNamesAreOwnedByTheCaller)
{
    RecordingConstants k;
    const std::string fragment = k.registerName(true, 3);
    const std::string vertex = k.registerName(false, 12);
    // The first name is still whole after the second call.
    EXPECT_EQ(fragment, "fc3");
    EXPECT_EQ(vertex, "vc12");
    // A name is cut at eight characters, prefix included, so the seventh digit is lost.
    EXPECT_EQ(k.registerName(false, 1234567), "vc123456");
    // Threads naming registers at once each get their own names.
    std::vector<std::string> names(8);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The vector
        // already has its eight elements, so each thread writes to its own without a lock.
        threads.emplace_back([&, t] {
            RecordingConstants own;
            std::string last;
            for (int32_t i = 0; i < 2000; ++i)
                last = own.registerName(t % 2 == 0, t * 10 + i % 10);
            names[size_t(t)] = last;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read only after the joins. The last i is 1999, so thread 3 ends on register 3 * 10 + 9 and
    // must hold "vc39".
    for (int32_t t = 0; t < 8; ++t)
        EXPECT_EQ(names[size_t(t)], std::string(t % 2 == 0 ? "fc" : "vc") + std::to_string(t * 10 + 9));
}

} // namespace
} // namespace render
