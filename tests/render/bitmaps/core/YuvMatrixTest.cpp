// The colour matrices of YUV conversion against the published coefficients,
// computed in Python floats over random pixels.
#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"
#include "tests/render/bitmaps/core/PackedYuv.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

namespace coreplayer {
namespace {

using qorex::testing::runTool;
using qorex::testing::toolAvailable;

// Input lines "kind full y u v"; output "r g b", clamped and rounded.
constexpr const char* kOracle = R"(python3 -c '
import sys
M = {0: (1.402, 0.344136, 0.714136, 1.772),
     1: (1.5748, 0.187324, 0.468124, 1.8556),
     2: (1.576, 0.226622, 0.476594, 1.826)}
def c(v): return max(0, min(255, int(round(v))))
for line in sys.stdin:
    k, full, y, u, v = map(int, line.split())
    rv, gu, gv, bu = M[k]
    if full:
        l, pb, pr = y, u - 128, v - 128
    else:
        l, pb, pr = (y - 16) * 255 / 219, (u - 128) * 255 / 224, (v - 128) * 255 / 224
    print(c(l + rv * pr), c(l - gu * pb - gv * pr), c(l + bu * pb))
')";

// Tightly packed 4:2:0 planes: y has one byte per pixel, u and v one byte per 2x2 block.
struct Planes {
    int32_t width, height;
    std::vector<uint8_t> y, u, v;
};

// Fills the planes with bytes from the whole 0 to 255 range, so video-range conversion also meets
// values outside its nominal limits and has to clamp. Width and height must be even, since the
// chroma sizes are halved without rounding up.
Planes randomPlanes(int32_t width, int32_t height, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Planes p { width, height, {}, {}, {} };
    p.y.resize(size_t(width) * height);
    p.u.resize(size_t(width / 2) * (height / 2));
    p.v.resize(p.u.size());
    for (auto* plane : { &p.y, &p.u, &p.v })
        for (uint8_t& b : *plane)
            b = uint8_t(byte(rng));
    return p;
}

// Converts all rows in one call on the calling thread. The result is one word per pixel, alpha in
// the top byte and then red, green and blue, with no padding between rows.
std::vector<uint32_t> convert(const Planes& p, const render::YuvTable& table)
{
    const render::YuvConversion c = test::packedYuv420(p.y.data(), p.u.data(), p.v.data(), p.width, p.height, table);
    std::vector<uint32_t> out(size_t(p.width) * p.height);
    render::yuvaRowsToRgb(reinterpret_cast<uint8_t*>(out.data()), p.width * 4, p.width, c, 0, p.height);
    return out;
}

TEST(YuvMatrix, EveryMatrixAndRangeAgreesWithThePublishedCoefficientsWithinOne)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    // 34x18 gives 612 pixels for each case and 17x9 chroma samples.
    Planes p = randomPlanes(34, 18, 77);
    struct Case {
        render::YuvMatrixKind kind;
        bool full;
    };
    const Case cases[] = {
        { render::YuvMatrixKind::Bt601, false }, { render::YuvMatrixKind::Bt601, true },
        { render::YuvMatrixKind::Bt709, false }, { render::YuvMatrixKind::Bt709, true },
        { render::YuvMatrixKind::Smpte240M, false }, { render::YuvMatrixKind::Smpte240M, true },
    };
    std::vector<std::vector<uint32_t>> got;
    std::vector<std::string> lines;
    // Collects the input of all six cases first, so the tool runs only once. The order of case,
    // row and column must stay as it is, because the answers are matched by position alone.
    for (const Case& k : cases) {
        render::YuvConverter converter(k.kind, k.full);
        got.push_back(convert(p, converter.table()));
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                size_t ci = size_t(y / 2) * (p.width / 2) + size_t(x / 2);
                std::ostringstream line;
                // The bytes are cast to int because a stream would print uint8_t as a character.
                // The kind's number is the key into the script's matrix table, so the enum values
                // and the keys must agree.
                line << int(k.kind) << ' ' << k.full << ' ' << int(p.y[size_t(y) * p.width + x]) << ' '
                     << int(p.u[ci]) << ' ' << int(p.v[ci]);
                lines.push_back(line.str());
            }
    }
    auto expected = runTool(kOracle, lines);
    ASSERT_TRUE(expected.has_value());
    // Must stop the test on a mismatch, since the loops below index the answers without a check.
    ASSERT_EQ(expected->size(), lines.size());
    size_t pixelCount = size_t(p.width) * p.height;
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "kind " << int(cases[k].kind) << " full " << cases[k].full);
        int worst = 0;
        for (size_t i = 0; i < pixelCount; ++i) {
            std::istringstream in((*expected)[k * pixelCount + i]);
            int r, g, b;
            in >> r >> g >> b;
            uint32_t w = got[k][i];
            // No alpha plane was given, so every pixel must come out opaque.
            ASSERT_EQ(w >> 24, 255u);
            // Keeps the largest error of any channel, so a failing case reports one number instead
            // of hundreds of lines.
            worst = std::max({ worst, std::abs(int(w >> 16 & 255) - r), std::abs(int(w >> 8 & 255) - g),
                               std::abs(int(w & 255) - b) });
        }
        EXPECT_LE(worst, 1);
    }
}

// The matrices differ where chroma is strong: a pure-blue pixel tells them apart.
TEST(YuvMatrix, ConverterRebuildsOnlyWhenKindOrRangeChanges)
{
    render::YuvConverter converter(render::YuvMatrixKind::Bt601, false);
    // Entry 240 lies far from the neutral 128, so a change of the blue coefficient shows clearly
    // there.
    int32_t blue601 = converter.table().blueU[240];
    EXPECT_FALSE(converter.update(render::YuvMatrixKind::Bt601, false));
    EXPECT_TRUE(converter.update(render::YuvMatrixKind::Bt709, false));
    EXPECT_NE(converter.table().blueU[240], blue601);
    // The kind stays the same here; the new range alone must cause a rebuild.
    EXPECT_TRUE(converter.update(render::YuvMatrixKind::Bt709, true));
    // In full range luma is not offset by 16. The table holds 8 fractional bits plus a half for
    // rounding: entry 16 is 4224, which shifts right by 8 to 16 again.
    EXPECT_EQ(converter.table().luma[16], 16 * 256 + 128);
    EXPECT_EQ(converter.kind(), render::YuvMatrixKind::Bt709);
    EXPECT_TRUE(converter.fullRange());
}

TEST(YuvMatrix, CoefficientSelectsTheMatrix)
{
    struct Case {
        float coefficient;
        bool videoRange;
        render::YuvMatrixKind want;
    };
    // In video range the coefficient arrives divided by 0.8784314, so 1.8556 is expected as about
    // 2.1124, and the plain 1.8556 is no match there. Values that match nothing fall back to
    // Bt601: 1.8558 is off by only 0.0002 and already does.
    const Case cases[] = {
        { 1.8556f, false, render::YuvMatrixKind::Bt709 },
        { 1.826f, false, render::YuvMatrixKind::Smpte240M },
        { 1.772f, false, render::YuvMatrixKind::Bt601 },
        { 1.8556f / 0.8784314f, true, render::YuvMatrixKind::Bt709 },
        { 1.826f / 0.8784314f, true, render::YuvMatrixKind::Smpte240M },
        { 1.8556f, true, render::YuvMatrixKind::Bt601 },
        { 1.8558f, false, render::YuvMatrixKind::Bt601 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::yuvMatrixKindForCoefficient(c.coefficient, c.videoRange), c.want)
            << c.coefficient << " video range " << c.videoRange;
}

} // namespace
} // namespace coreplayer
